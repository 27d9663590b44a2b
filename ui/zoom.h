#pragma once
// How large the picture panel shows its picture: fitted to the panel, or a whole-number
// scale with every picture pixel a square of that many screen pixels.

#include <QSize>

namespace tarnwick {

struct Zoom {
    static constexpr int kMaxScale = 8;
    bool fit = false;
    int scale = 1;  // used when not fitted

    bool operator==(const Zoom&) const = default;
};

// Screen pixels per picture pixel. A fitted picture keeps its proportions: a smaller one
// grows by the largest whole scale that fits, a larger one shrinks to the panel's width or height.
double ScaleFor(Zoom zoom, QSize picture, QSize panel);
// The next whole scale above (below) what `zoom` shows now, within 1..kMaxScale.
Zoom ZoomedIn(Zoom zoom, QSize picture, QSize panel);
Zoom ZoomedOut(Zoom zoom, QSize picture, QSize panel);

}  // namespace tarnwick
