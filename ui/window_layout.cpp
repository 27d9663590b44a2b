#include "ui/window_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <algorithm>

#include "ui/drive_selector.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"
#include "ui/log_view.h"
#include "ui/main_window.h"
#include "ui/picture_panel.h"
#include "ui/seek_slider.h"

namespace tarnwick {

void PlaceComponents(MainWindow& window, QSize client) {
    const int wider = std::max(0, client.width() - kClientSize.width());
    const int taller = std::max(0, client.height() - kClientSize.height());
    // Two thirds of the extra room go to the picture, the rest to the lists and the log.
    const int listsWider = wider / 3, panelWider = wider - listsWider;
    const int logTaller = taller / 3, panelTaller = taller - logTaller;
    const int folderTaller = taller / 3, filesTaller = taller - folderTaller;

    window.picturePanel->setGeometry(8, 8, 320 + panelWider, 240 + panelTaller);
    window.seekSlider->setGeometry(8, 249 + panelTaller, 320 + panelWider, 14);
    window.logView->setGeometry(8, 264 + panelTaller, 422 + panelWider, 289 + logTaller);
    const int right = 436 + panelWider, rightWidth = 289 + listsWider;
    window.driveSelector->setGeometry(right, 8, rightWidth, 19);
    window.folderList->setGeometry(right, 32, rightWidth, 201 + folderTaller);
    window.fileList->setGeometry(right, 240 + folderTaller, rightWidth, 313 + filesTaller);
    window.stepButton->move(363 + panelWider, 8);
    window.playButton->move(363 + panelWider, 40);
    window.stopButton->move(363 + panelWider, 72);
    window.extractButton->move(355 + panelWider, 104);
    window.noDelayCheck->move(335 + panelWider, 144);
    window.framesToBmpCheck->move(335 + panelWider, 163);
    window.channelSelector->move(335 + panelWider, 188);
}

}  // namespace tarnwick
