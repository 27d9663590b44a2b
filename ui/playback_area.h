#pragma once
// The window's client area. While the picture panel is hidden during playback, the
// latest frame is painted here at the panel's place, size and zoom.

#include <QWidget>

#include "ui/bitmap.h"

namespace tarnwick {

class PicturePanel;

class PlaybackArea : public QWidget {
    Q_OBJECT
public:
    explicit PlaybackArea(QWidget* parent);
    // `panel` gives the frame its place and zoom, and hides it whenever it is visible.
    void SetPanel(PicturePanel* panel) { panel_ = panel; }
    // Paints `frame` in the panel's place from now on; the bitmap must outlive the area.
    void DrawFrame(const Bitmap& frame);

signals:
    void Resized(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PicturePanel* panel_ = nullptr;
    const Bitmap* frame_ = nullptr;
};

}  // namespace tarnwick
