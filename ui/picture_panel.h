#pragma once
// The picture panel: shows its bitmap 1:1 from the top-left corner, clipped to the panel;
// where the bitmap does not reach, the window background shows.

#include <QWidget>

#include "ui/bitmap.h"

namespace tarnwick {

class PicturePanel : public QWidget {
    Q_OBJECT
public:
    explicit PicturePanel(QWidget* parent);
    Bitmap& Picture() { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Bitmap picture_;
};

}  // namespace tarnwick
