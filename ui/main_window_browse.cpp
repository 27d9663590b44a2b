// Browsing drives, folders and files, and showing the selected file's picture.

#include "ui/main_window.h"

#include <QPushButton>

#include "archive/big_listing.h"
#include "core/display.h"
#include "load/loader.h"
#include "ui/drive_selector.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"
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
    if (fileName.isEmpty()) return;
    archive_.reset();
    if (Result<BigListing> listing = BigListing::Open(fileName.toStdString())) archive_ = std::move(*listing);
    extractButton->setEnabled(archive_.has_value());
    showResourceFile(fileName);
}

int MainWindow::showResourceFile(const QString& path) {
    pictureShown_ = false;
    // The previous picture and stream go first, whatever the load gives.
    picture_ = Picture{};
    stream_.reset();
    Result<LoadedFile> loaded = LoadResourceFile(path.toStdString());
    if (!loaded) return 1;
    picture_ = std::move(loaded->picture);
    stream_ = std::move(loaded->stream);
    const Picture& shown = *shownPicture();
    Bitmap& picture = picturePanel->Picture();
    picture.SetSize(shown.width(), shown.height());
    offscreenBitmap.SetSize(shown.width(), shown.height());
    for (int32_t y = 0; y < shown.height(); ++y) PictureRowToBitmap(shown, y, picture.ScanLine(y));
    picturePanel->update();
    pictureShown_ = true;
    return 0;
}

const Picture* MainWindow::shownPicture() const {
    if (stream_) return &stream_->picture();
    return picture_.empty() ? nullptr : &picture_;
}

}  // namespace tarnwick
