#include "ui/zoom.h"

#include <algorithm>
#include <cmath>

namespace tarnwick {

double ScaleFor(Zoom zoom, QSize picture, QSize panel) {
    if (!zoom.fit) return zoom.scale;
    if (picture.isEmpty() || panel.isEmpty()) return 1.0;
    return std::min(static_cast<double>(panel.width()) / picture.width(),
                    static_cast<double>(panel.height()) / picture.height());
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
