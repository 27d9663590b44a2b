#pragma once
// The picture panel: shows its bitmap from the top-left corner at the panel's zoom; where
// the bitmap does not reach, the window background shows. A picture larger than the panel
// scrolls: bars, dragging and the wheel; Ctrl+wheel asks for another zoom at the pointer.

#include <QAbstractScrollArea>
#include <cstdint>
#include <optional>

#include "ui/bitmap.h"
#include "ui/zoom.h"

namespace tarnwick {

class PicturePanel : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PicturePanel(QWidget* parent);
    Bitmap& Picture() { return picture_; }
    // After the picture changed: repaints it and fits the scroll bars to its size.
    void PictureChanged();

    Zoom CurrentZoom() const { return zoom_; }
    void SetZoom(Zoom zoom);
    // Screen pixels per pixel for a picture of `size` in this panel.
    double ScaleFor(QSize size) const { return tarnwick::ScaleFor(zoom_, size, maximumViewportSize()); }
    // The scale the picture shown now is drawn at.
    double Scale() const { return ScaleFor(QSize(picture_.Width(), picture_.Height())); }
    // Whether a picture of `size` fits the panel at the zoom now.
    bool Fits(QSize size) const;
    // Where the top-left corner of the panel stands in the scaled picture.
    QPoint ScrollOffset() const;
    bool ShowsUndrawn() const { return showUndrawn_; }
    void SetShowsUndrawn(bool show);
    // A vertical line over the picture's column, such as a sound's playing position; drawn
    // on the screen only, never into the picture.
    void SetCursor(std::optional<int32_t> column);

signals:
    // Ctrl+wheel: `steps` up (positive) or down at `at` in the panel.
    void ZoomAsked(int steps, QPoint at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void FitBars();

    Bitmap picture_;
    Zoom zoom_;
    bool showUndrawn_ = true;
    std::optional<int32_t> cursor_;
    QPoint dragFrom_;
};

}  // namespace tarnwick
