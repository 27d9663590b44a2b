#pragma once
// Where the window's parts stand for a client area of a given size. At the original
// size every part stands where it always stood; extra room goes to the picture panel,
// the log and the lists, and the buttons move along with the panel's right edge.

#include <QRect>
#include <QSize>

namespace tarnwick {

inline constexpr QSize kClientSize{733, 564};

struct WindowLayout {
    QRect panel, slider, log, drives, folders, files;
    // How far the buttons and check boxes right of the panel stand from their first places.
    int besidePanel = 0;
};

// The places for a client area of `client` (at least kClientSize).
WindowLayout LayoutFor(QSize client);

}  // namespace tarnwick
