#pragma once
// Drawing a 32-bit bitmap magnified with sharp pixels, optionally with the pixels a CEL
// left undrawn (fourth byte 0xFF) shown over a checkerboard.

#include <QImage>

class QPainter;

namespace tarnwick {

inline constexpr int kCheckerSquare = 8;
inline constexpr QRgb kCheckerLight = 0xFFCCCCCC, kCheckerDark = 0xFF999999;

// The checkerboard's colour under pixel (x, y) of a picture shown one screen pixel to a pixel;
// the top-left square is dark.
inline QRgb CheckerboardAt(int x, int y) {
    return (x / kCheckerSquare + y / kCheckerSquare) % 2 == 0 ? kCheckerDark : kCheckerLight;
}

// Paints `picture` with its top-left corner at the painter's origin, each pixel a
// `scale` by `scale` square (nearest neighbour).
void PaintPicture(QPainter& painter, const QImage& picture, double scale, bool showUndrawn);

// `picture` made opaque, except that with `showUndrawn` every pixel whose fourth byte is
// 0xFF becomes fully transparent; `anyUndrawn` tells whether there was one.
QImage ForDisplay(const QImage& picture, bool showUndrawn, bool& anyUndrawn);

}  // namespace tarnwick
