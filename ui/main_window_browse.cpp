// Loading the selected file and showing its picture.

#include "ui/main_window.h"

#include <QComboBox>
#include <QPushButton>

#include "archive/big_listing.h"
#include "core/display.h"
#include "load/loader.h"
#include "ui/disc_drive.h"
#include "ui/file_browser.h"
#include "ui/loaded_facts.h"
#include "ui/picture_panel.h"
#include "ui/picture_view.h"
#include "ui/real_speed_player.h"
#include "ui/seek_slider.h"
#include "ui/timed_sequence.h"

namespace tarnwick {

void MainWindow::onFileSelected() {
    frameFileCounter_ = 0;
    const QString fileName = browser_->FileName();
    setCaption(CaptionText() + fileName);
    archive_.reset();
    if (!fileName.isEmpty())
        if (Result<BigListing> listing = BigListing::Open(fileName.toStdString())) archive_ = std::move(*listing);
    extractButton_->setEnabled(archive_.has_value());
    showSelectedFile();
}

void MainWindow::showSelectedFile() {
    picturePanel->Picture().SetSize(0, 0);
    picturePanel->PictureChanged();
    pictureShown_ = false;
    shownFacts_ = {};
    const QString fileName = browser_->FileName();
    if (!fileName.isEmpty()) {
        const Result<std::shared_ptr<ByteSource>> source = disc_->OpenSource(fileName);
        const bool shown = showResource(source);
        if (!shown && !(source && showSoundFile(**source))) shownFacts_.summary = refusal_;
        if (!shown && archive_) shownFacts_.summary = ArchiveSummary(*archive_);
    }
    showStatus();
}

bool MainWindow::showResourceFile(const QString& path) { return showResource(disc_->OpenSource(path)); }

bool MainWindow::showResource(const Result<std::shared_ptr<ByteSource>>& source) {
    pictureShown_ = false;
    framePlayed_ = false;
    player_->Load(source ? *source : nullptr);
    picturePanel->SetCursor(std::nullopt);
    // The previous picture and stream go first, whatever the load gives.
    picture_ = Picture{};
    sequence_.reset();
    channels_.clear();
    channelSelector->hide();
    seekSlider->SetRange(0);
    frames_.reset();
    Result<LoadedFile> loaded = source ? LoadResourceFile(*source) : Result<LoadedFile>(source.error());
    if (!loaded) {
        refusal_ = RefusalText(loaded.error());
        shownFacts_ = {};
        showStatus();
        return false;
    }
    shownFacts_ = LoadedPictureFacts(*loaded);
    picture_ = std::move(loaded->picture);
    frames_ = loaded->stream ? FilmFrames(std::move(*loaded->stream)) : std::move(loaded->frames);
    if (frames_ && !frames_->film()) {
        followSequence(loaded->firstMilliseconds);
        offerChannels(*source);
    }
    if (frames_ && (frames_->film() || sequence_->HasStreamTimes())) shownFacts_.withSound = player_->HasSound();
    if (const FilmIndex* index = frames_ && frames_->film() ? player_->Film() : nullptr;
        index && (index->cutShort || static_cast<int64_t>(index->frames.size()) < index->facts.frameCount))
        shownFacts_.framesHeld = static_cast<int32_t>(index->frames.size());
    showLoadedPicture();
    seekSlider->SetRange(frames_ ? static_cast<int>(frames_->FrameCount()) - 1 : 0);
    return true;
}

void MainWindow::showLoadedPicture() {
    const Picture& shown = *shownPicture();
    offscreen_.SetSize(shown.width(), shown.height());
    view_->Show(shown);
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
