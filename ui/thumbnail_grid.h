#pragma once
// View → Thumbnails: the listed folder as a grid of thumbnails where the picture panel, the
// buttons and the log stand. Selecting a cell selects its file in the file list and the other
// way round; Enter or a double click leaves the grid to show the file large.

#include <memory>

namespace tarnwick {

class DiscDrive;
class MainWindow;

// Adds the action to the View menu and the hidden grid to the window; the grid reads files
// through `disc`, on disk or inside the image shown.
void AddThumbnailGrid(MainWindow& window, std::shared_ptr<const DiscDrive> disc);

}  // namespace tarnwick
