#pragma once
// Drawing a 32-bit bitmap magnified with sharp pixels, optionally with the pixels a CEL
// left undrawn (fourth byte 0xFF) shown over a checkerboard.

#include <QImage>

class QPainter;

namespace tarnwick {

// Paints `picture` with its top-left corner at the painter's origin, each pixel a
// `scale` by `scale` square (nearest neighbour).
void PaintPicture(QPainter& painter, const QImage& picture, double scale, bool showUndrawn);

// `picture` made opaque, except that with `showUndrawn` every pixel whose fourth byte is
// 0xFF becomes fully transparent; `anyUndrawn` tells whether there was one.
QImage ForDisplay(const QImage& picture, bool showUndrawn, bool& anyUndrawn);

}  // namespace tarnwick
