/*
 * Turns a 32-bit picture into one that can be painted, then draws it enlarged. The conversion also
 * reports whether a pixel became transparent, and only then is the checkerboard laid down first,
 * to show through the holes.
 */
#include "ui/checkerboard.h"

#include <QPainter>

namespace tarnwick {

namespace {

void PaintCheckerboard(QPainter& painter, QRectF area) {
    painter.save();
    // Squares at the right and bottom edges may reach past the area; the clip cuts them off, and
    // restore gives the caller's clip back.
    painter.setClipRect(area, Qt::IntersectClip);
    painter.fillRect(area, QColor(kCheckerLight));
    const QRect bounds = area.toAlignedRect();
    // QRect's bottom is the last row inside, hence the + 1. Every second row of squares starts 8
    // further right, so the top-left square is dark, as in CheckerboardAt.
    for (int y = bounds.top(); y < bounds.bottom() + 1; y += kCheckerSquare)
        for (int x = bounds.left() + ((y - bounds.top()) / kCheckerSquare % 2) * kCheckerSquare; x < bounds.right() + 1;
             x += 2 * kCheckerSquare)
            painter.fillRect(x, y, kCheckerSquare, kCheckerSquare, QColor(kCheckerDark));
    painter.restore();
}

}  // namespace

QImage ForDisplay(const QImage& picture, bool showUndrawn, bool& anyUndrawn) {
    // The bitmap's fourth byte is no alpha: every pixel is opaque unless undrawn ones are shown.
    QImage out(picture.size(), QImage::Format_ARGB32);
    anyUndrawn = false;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* source = reinterpret_cast<const uint32_t*>(picture.constScanLine(y));
        auto* target = reinterpret_cast<uint32_t*>(out.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const bool undrawn = showUndrawn && (source[x] >> 24) == 0xFF;
            anyUndrawn |= undrawn;
            // With undrawn pixels shown, 0xFF112233 becomes 0 and 0x00112233 becomes 0xFF112233;
            // otherwise both come out as 0xFF112233.
            target[x] = undrawn ? 0u : (source[x] | 0xFF000000u);
        }
    }
    return out;
}

void PaintPicture(QPainter& painter, const QImage& picture, double scale, bool showUndrawn) {
    if (picture.isNull()) return;
    const QRectF target(0, 0, picture.width() * scale, picture.height() * scale);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    bool anyUndrawn = false;
    const QImage shown = ForDisplay(picture, showUndrawn, anyUndrawn);
    if (anyUndrawn) PaintCheckerboard(painter, target);
    painter.drawImage(target, shown);
}

}  // namespace tarnwick
