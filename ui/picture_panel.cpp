#include "ui/picture_panel.h"

#include <QPainter>

namespace tarnwick {

PicturePanel::PicturePanel(QWidget* parent) : QWidget(parent) {}

void PicturePanel::paintEvent(QPaintEvent*) {
    if (picture_.Empty()) return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture_.View());
}

}  // namespace tarnwick
