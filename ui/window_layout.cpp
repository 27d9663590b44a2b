#include "ui/window_layout.h"

#include <algorithm>

namespace tarnwick {

WindowLayout LayoutFor(QSize client) {
    const int wider = std::max(0, client.width() - kClientSize.width());
    const int taller = std::max(0, client.height() - kClientSize.height());
    // Two thirds of the extra room go to the picture, the rest to the lists and the log.
    const int listsWider = wider / 3, panelWider = wider - listsWider;
    const int logTaller = taller / 3, panelTaller = taller - logTaller;
    const int folderTaller = taller / 3, filesTaller = taller - folderTaller;
    const int right = 436 + panelWider, rightWidth = 289 + listsWider;
    return {
        .panel = {8, 8, 320 + panelWider, 240 + panelTaller},
        .slider = {8, 249 + panelTaller, 320 + panelWider, 14},
        .log = {8, 264 + panelTaller, 422 + panelWider, 289 + logTaller},
        .drives = {right, 8, rightWidth, 19},
        .folders = {right, 32, rightWidth, 201 + folderTaller},
        .files = {right, 240 + folderTaller, rightWidth, 313 + filesTaller},
        .besidePanel = panelWider,
    };
}

}  // namespace tarnwick
