#pragma once
// The picture panel: shows its bitmap from the top-left corner at the panel's zoom,
// clipped to the panel; where the bitmap does not reach, the window background shows.

#include <QWidget>
#include <cstdint>
#include <optional>

#include "ui/bitmap.h"
#include "ui/zoom.h"

namespace tarnwick {

class PicturePanel : public QWidget {
    Q_OBJECT
public:
    explicit PicturePanel(QWidget* parent);
    Bitmap& Picture() { return picture_; }

    Zoom CurrentZoom() const { return zoom_; }
    void SetZoom(Zoom zoom);
    // Screen pixels per pixel for a picture of `size` in this panel.
    double ScaleFor(QSize size) const { return tarnwick::ScaleFor(zoom_, size, this->size()); }
    bool ShowsUndrawn() const { return showUndrawn_; }
    void SetShowsUndrawn(bool show);
    // A vertical line over the picture's column, such as a sound's playing position; drawn
    // on the screen only, never into the picture.
    void SetCursor(std::optional<int32_t> column);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Bitmap picture_;
    Zoom zoom_;
    bool showUndrawn_ = true;
    std::optional<int32_t> cursor_;
};

}  // namespace tarnwick
