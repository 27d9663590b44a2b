#include "ui/picture_panel.h"

#include <QPainter>
#include <algorithm>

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

void PicturePanel::SetCursor(std::optional<int32_t> column) {
    if (column == cursor_) return;
    cursor_ = column;
    update();
}

void PicturePanel::paintEvent(QPaintEvent*) {
    if (picture_.Empty()) return;
    QPainter painter(this);
    const double scale = ScaleFor(QSize(picture_.Width(), picture_.Height()));
    PaintPicture(painter, picture_.View(), scale, showUndrawn_);
    if (cursor_) painter.fillRect(QRectF(*cursor_ * scale, 0, std::max(scale, 1.0), picture_.Height() * scale), Qt::white);
}

}  // namespace tarnwick
