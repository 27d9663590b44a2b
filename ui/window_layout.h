#pragma once
// Where the window's parts stand for a client area of a given size. At the original
// size every part stands where it always stood; extra room goes to the picture panel,
// the log and the lists, and the buttons move along with the panel's right edge.

#include <QSize>

namespace tarnwick {

class MainWindow;

inline constexpr QSize kClientSize{733, 564};

// Places the window's parts for a client area of `client` (at least kClientSize).
void PlaceComponents(MainWindow& window, QSize client);

}  // namespace tarnwick
