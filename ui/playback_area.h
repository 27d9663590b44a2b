#pragma once
// The window's client area. While the picture panel is hidden during playback, the
// latest frame is painted here at the panel's place.

#include <QWidget>

#include "ui/bitmap.h"

namespace tarnwick {

class PlaybackArea : public QWidget {
    Q_OBJECT
public:
    explicit PlaybackArea(QWidget* parent);
    // `panel` hides the frame whenever it is visible.
    void SetPanel(QWidget* panel) { panel_ = panel; }
    // Paints `frame` with its top-left corner at (x, y) from now on; the bitmap must outlive the area.
    void DrawFrame(const Bitmap& frame, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* panel_ = nullptr;
    const Bitmap* frame_ = nullptr;
    QPoint framePosition_;
};

}  // namespace tarnwick
