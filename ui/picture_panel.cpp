/*
 * Draws a bitmap at the current zoom inside a scroll area and turns the mouse into scrolling or a
 * request for another zoom. A new zoom goes through PictureChanged(), which refits the bars before
 * asking for a repaint; painting then shifts by the bar values and scales. Code that writes into
 * the bitmap must call PictureChanged() itself. Ctrl+wheel changes no zoom here but emits
 * ZoomAsked, leaving the new scale and scroll position to the receiver.
 */
#include "ui/picture_panel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/checkerboard.h"

namespace tarnwick {

PicturePanel::PicturePanel(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    viewport()->setBackgroundRole(QPalette::Window);
    setFocusPolicy(Qt::NoFocus);
}

void PicturePanel::PictureChanged() {
    FitBars();
    viewport()->update();
}

void PicturePanel::SetZoom(Zoom zoom) {
    if (zoom == zoom_) return;
    zoom_ = zoom;
    PictureChanged();
}

// Compares with the room there is without scroll bars: in 640 by 480, a 400 by 300 picture fits at
// scale 1 but not at 2, being 800 by 600 then.
bool PicturePanel::Fits(QSize size) const {
    const double scale = ScaleFor(size);
    const QSize room = maximumViewportSize();
    return std::lround(size.width() * scale) <= room.width() && std::lround(size.height() * scale) <= room.height();
}

QPoint PicturePanel::ScrollOffset() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void PicturePanel::SetShowsUndrawn(bool show) {
    showUndrawn_ = show;
    viewport()->update();
}

void PicturePanel::SetCursor(std::optional<int32_t> column) {
    if (column == cursor_) return;
    cursor_ = column;
    viewport()->update();
}

void PicturePanel::FitBars() {
    const double scale = Scale();
    const QSize shown(static_cast<int>(std::lround(picture_.Width() * scale)),
                      static_cast<int>(std::lround(picture_.Height() * scale)));
    // A bar that appears narrows the viewport, whose resize fits the bars again.
    const QSize view = viewport()->size();
    // A picture 800 wide in a 640 viewport scrolls from 0 to 160; one that fits gets the range 0
    // to 0.
    horizontalScrollBar()->setRange(0, std::max(0, shown.width() - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, shown.height() - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    // At least 8 screen pixels, so small scales don't crawl: 0.5 gives 8, 3 gives 24.
    const int step = std::max(8, static_cast<int>(scale * 8));
    horizontalScrollBar()->setSingleStep(step);
    verticalScrollBar()->setSingleStep(step);
}

void PicturePanel::paintEvent(QPaintEvent*) {
    if (picture_.Empty()) return;
    QPainter painter(viewport());
    const double scale = Scale();
    painter.translate(-ScrollOffset());
    PaintPicture(painter, picture_.View(), scale, showUndrawn_);
    // At least one screen pixel wide, so the line stays visible when the picture is shrunk.
    if (cursor_) painter.fillRect(QRectF(*cursor_ * scale, 0, std::max(scale, 1.0), picture_.Height() * scale), Qt::white);
}

void PicturePanel::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    FitBars();
}

void PicturePanel::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // Qt counts 120 for a usual wheel notch, so 240 is two steps.
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0) emit ZoomAsked(steps, event->position().toPoint());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PicturePanel::mousePressEvent(QMouseEvent* event) {
    dragFrom_ = event->position().toPoint();
    QAbstractScrollArea::mousePressEvent(event);
}

void PicturePanel::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint now = event->position().toPoint();
    const QPoint moved = now - dragFrom_;
    dragFrom_ = now;
    // Subtracted so that the picture follows the pointer: dragging 10 to the right lowers the
    // value by 10.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - moved.y());
}

}  // namespace tarnwick
