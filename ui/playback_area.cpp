#include "ui/playback_area.h"

#include <QPainter>

namespace tarnwick {

PlaybackArea::PlaybackArea(QWidget* parent) : QWidget(parent) {}

void PlaybackArea::DrawFrame(const Bitmap& frame, int x, int y) {
    frame_ = &frame;
    framePosition_ = QPoint(x, y);
    update(QRect(framePosition_, QSize(frame.Width(), frame.Height())));
}

void PlaybackArea::paintEvent(QPaintEvent*) {
    if (!frame_ || frame_->Empty() || (panel_ && panel_->isVisible())) return;
    QPainter painter(this);
    painter.drawImage(framePosition_, frame_->View());
}

}  // namespace tarnwick
