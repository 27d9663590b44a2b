// Browsing drives, folders and files, and showing the selected file's picture.

#include "ui/main_window.h"

#include <QPushButton>

#include "archive/big_listing.h"
#include "core/display.h"
#include "core/loader.h"
#include "core/picdata.h"
#include "stream/stream_reader.h"
#include "ui/drive_selector.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"
#include "ui/loaded_facts.h"
#include "ui/picture_panel.h"

namespace tarnwick {

void MainWindow::onDriveChanged() {
    folderList->SetDrive(driveSelector->Drive());
    folderList->Update();
    fileList->SetDirectory(folderList->Directory());
    fileList->Update();
}

void MainWindow::onFolderChanged() {
    fileList->SetDirectory(folderList->Directory());
    fileList->Update();
}

void MainWindow::onFileSelected() {
    frameFileCounter = 0;
    const QString fileName = fileList->FileName();
    setCaption(captionText + fileName);
    picturePanel->Picture().SetSize(0, 0);
    picturePanel->update();
    shownFacts_ = {};
    showStatus();
    if (fileName.isEmpty()) return;
    ResetBig();
    OpenBig(fileName.toStdString());
    extractButton->setEnabled(hackstr.isArchive != 0);
    showResourceFile(fileName);
}

int MainWindow::showResourceFile(const QString& path) {
    pictureShown_ = false;
    if (LoadResourceFile(path.toStdString()) != 0) {
        shownFacts_ = {};
        showStatus();
        return 1;
    }
    Bitmap& picture = picturePanel->Picture();
    picture.SetSize(picdata.width, picdata.height);
    offscreenBitmap.SetSize(picdata.width, picdata.height);
    for (int32_t y = 0; y < picdata.height; ++y)
        PictureRowToBitmap(&picdata.pixels[static_cast<std::size_t>(y) * picdata.width], picture.ScanLine(y),
                           picdata.width, streamstate.isOpen);
    picturePanel->update();
    pictureShown_ = true;
    shownFacts_ = LoadedPictureFacts();
    framePosition_.Restart(streamstate.delay);
    showStatus();
    return 0;
}

}  // namespace tarnwick
