#pragma once
// View → Thumbnails: the listed folder as a grid of thumbnails where the picture panel, the
// buttons and the log stand. Selecting a cell selects its file in the file list and the other
// way round; Enter or a double click leaves the grid to show the file large.

namespace tarnwick {

class MainWindow;

// Adds the action to the View menu and the hidden grid to the window.
void AddThumbnailGrid(MainWindow& window);

}  // namespace tarnwick
