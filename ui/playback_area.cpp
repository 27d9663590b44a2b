/*
 * Paints the latest playback frame where the hidden picture panel would show it. DrawFrame keeps
 * only a pointer and asks for a repaint; the pixels are read later, in paintEvent.
 */
#include "ui/playback_area.h"

#include <QPainter>
#include <QResizeEvent>

#include "ui/checkerboard.h"
#include "ui/picture_panel.h"

namespace tarnwick {

PlaybackArea::PlaybackArea(QWidget* parent) : QWidget(parent) {}

void PlaybackArea::DrawFrame(const Bitmap& frame) {
    frame_ = &frame;
    if (panel_) update(panel_->geometry());
}

void PlaybackArea::paintEvent(QPaintEvent*) {
    if (!frame_ || frame_->Empty() || !panel_ || panel_->isVisible()) return;
    QPainter painter(this);
    const QRect place = panel_->geometry();
    painter.setClipRect(place);
    // Clipping precedes the move, so it stays at the panel while the picture shifts by its scroll
    // offset.
    painter.translate(place.topLeft() - panel_->ScrollOffset());
    PaintPicture(painter, frame_->View(), panel_->ScaleFor(QSize(frame_->Width(), frame_->Height())),
                 panel_->ShowsUndrawn());
}

void PlaybackArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit Resized(event->size());
}

}  // namespace tarnwick
