#include "ui/zoom.h"

#include <algorithm>
#include <cmath>

namespace tarnwick {

double ScaleFor(Zoom zoom, QSize picture, QSize panel) {
    if (!zoom.fit) return zoom.scale;
    if (picture.isEmpty() || panel.isEmpty()) return 1.0;
    const double fitted = std::min(static_cast<double>(panel.width()) / picture.width(),
                                   static_cast<double>(panel.height()) / picture.height());
    // A picture smaller than the panel grows by whole scales, so every pixel stays a square
    // of equal size; a larger one shrinks to fit.
    return fitted >= 1.0 ? std::floor(fitted) : fitted;
}

Zoom ZoomedIn(Zoom zoom, QSize picture, QSize panel) {
    const double now = ScaleFor(zoom, picture, panel);
    return {false, std::clamp(static_cast<int>(std::floor(now)) + 1, 1, Zoom::kMaxScale)};
}

Zoom ZoomedOut(Zoom zoom, QSize picture, QSize panel) {
    const double now = ScaleFor(zoom, picture, panel);
    return {false, std::clamp(static_cast<int>(std::ceil(now)) - 1, 1, Zoom::kMaxScale)};
}

}  // namespace tarnwick
