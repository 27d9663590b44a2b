#include "ui/picture_panel.h"

#include <QPainter>

#include "ui/checkerboard.h"

namespace tarnwick {

PicturePanel::PicturePanel(QWidget* parent) : QWidget(parent) {}

void PicturePanel::SetZoom(Zoom zoom) {
    if (zoom == zoom_) return;
    zoom_ = zoom;
    update();
}

void PicturePanel::SetShowsUndrawn(bool show) {
    showUndrawn_ = show;
    update();
}

void PicturePanel::paintEvent(QPaintEvent*) {
    if (picture_.Empty()) return;
    QPainter painter(this);
    PaintPicture(painter, picture_.View(), ScaleFor(QSize(picture_.Width(), picture_.Height())), showUndrawn_);
}

}  // namespace tarnwick
