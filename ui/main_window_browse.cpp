// Browsing drives, folders and files, and showing the selected file's picture.

#include "ui/main_window.h"

#include <QPushButton>

#include "archive/big_listing.h"
#include "core/display.h"
#include "load/loader.h"
#include "ui/drive_selector.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"
#include "ui/loaded_facts.h"
#include "ui/picture_panel.h"
#include "ui/real_speed_player.h"
#include "ui/timed_sequence.h"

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
    archive_.reset();
    if (Result<BigListing> listing = BigListing::Open(fileName.toStdString())) archive_ = std::move(*listing);
    extractButton->setEnabled(archive_.has_value());
    if (!showResourceFile(fileName)) showSoundFile(fileName);
}

bool MainWindow::showResourceFile(const QString& path) {
    pictureShown_ = false;
    framePlayed_ = false;
    player_->Load(path.toStdString());
    picturePanel->SetCursor(std::nullopt);
    // The previous picture and stream go first, whatever the load gives.
    picture_ = Picture{};
    sequence_.reset();
    channels_.clear();
    channelSelector->hide();
    frames_.reset();
    Result<LoadedFile> loaded = LoadResourceFile(path.toStdString());
    if (!loaded) {
        shownFacts_ = {};
        showStatus();
        return false;
    }
    shownFacts_ = LoadedPictureFacts(*loaded);
    picture_ = std::move(loaded->picture);
    frames_ = loaded->stream ? FilmFrames(std::move(*loaded->stream)) : std::move(loaded->frames);
    if (frames_ && !frames_->film()) {
        followSequence(loaded->firstMilliseconds);
        offerChannels(path);
    }
    showLoadedPicture();
    return true;
}

void MainWindow::showLoadedPicture() {
    const Picture& shown = *shownPicture();
    Bitmap& picture = picturePanel->Picture();
    picture.SetSize(shown.width(), shown.height());
    offscreenBitmap.SetSize(shown.width(), shown.height());
    for (int32_t y = 0; y < shown.height(); ++y) PictureRowToBitmap(shown, y, picture.ScanLine(y));
    picturePanel->update();
    pictureShown_ = true;
    if (const FilmStream* film = frames_ ? frames_->film() : nullptr)
        framePosition_.Restart(film->frameDuration(), film->frameTime());
    else
        framePosition_.Restart(frames_ ? frames_->playback().delay : 0);
    showStatus();
}

void MainWindow::followSequence(int32_t firstMilliseconds) {
    sequence_ = std::make_unique<TimedSequence>(*frames_, firstMilliseconds, [this](Frame&& frame) {
        frames_->playback().delay = FrameTicks(frame.milliseconds);
        picture_ = std::move(frame.picture);
    });
}

const Picture* MainWindow::shownPicture() const {
    if (const FilmStream* film = frames_ ? frames_->film() : nullptr) return &film->picture();
    return picture_.empty() ? nullptr : &picture_;
}

}  // namespace tarnwick
