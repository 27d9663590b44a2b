#pragma once
// View → Thumbnails: the listed folder as a grid of thumbnails where the picture panel, the
// buttons and the log stand. Selecting a cell selects its file in the file list and the other
// way round; Enter or a double click leaves the grid to show the file large.

#include <QRect>
#include <functional>
#include <memory>

class QMenu;

namespace tarnwick {

class DiscDrive;
class FileList;
class PlaybackArea;

// Adds the action to `viewMenu` and the hidden grid of `files` to `area`, where it stands at
// `place()`; `beforeShown` runs each time the grid comes up. The grid reads files through
// `disc`, on disk or inside the image shown.
void AddThumbnailGrid(QMenu& viewMenu, PlaybackArea& area, FileList& files, std::shared_ptr<const DiscDrive> disc,
                      std::function<QRect()> place, std::function<void()> beforeShown);

}  // namespace tarnwick
