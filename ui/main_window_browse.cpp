// Loading the selected file and showing its picture.

#include "ui/main_window.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "archive/big_listing.h"
#include "audio/waveform.h"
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
    std::optional<Result<std::shared_ptr<ByteSource>>> source;
    if (!fileName.isEmpty()) {
        source = disc_->OpenSource(fileName);
        if (*source)
            if (Result<BigListing> listing = BigListing::Open(***source)) archive_ = std::move(*listing);
    }
    extractButton_->setEnabled(archive_.has_value());
    showSelected(source);
}

void MainWindow::showSelectedFile() {
    const QString fileName = browser_->FileName();
    showSelected(fileName.isEmpty() ? std::nullopt : std::optional(disc_->OpenSource(fileName)));
}

void MainWindow::showSelected(const std::optional<Result<std::shared_ptr<ByteSource>>>& source) {
    picturePanel_->Picture().SetSize(0, 0);
    picturePanel_->PictureChanged();
    pictureShown_ = false;
    shownFacts_ = {};
    if (source && !showResource(*source, LoadPictureOrSound))
        shownFacts_.summary = archive_ ? ArchiveSummary(*archive_) : refusal_;
    showStatus();
}

bool MainWindow::showResourceFile(const QString& path) { return showResource(disc_->OpenSource(path), LoadResourceFile); }

bool MainWindow::showResource(const Result<std::shared_ptr<ByteSource>>& source, Loader load) {
    pictureShown_ = false;
    framePlayed_ = false;
    player_->Load(nullptr);
    picturePanel_->SetCursor(std::nullopt);
    // The previous picture and stream go first, whatever the load gives.
    picture_ = Picture{};
    sequence_.reset();
    channels_.clear();
    channelSelector_->hide();
    seekSlider_->SetRange(0);
    frames_.reset();
    film_.reset();
    playback_.Reset(0, 0);
    Result<LoadedFile> loaded = source ? load(*source) : Result<LoadedFile>(source.error());
    if (loaded && loaded->sound) {
        Result<Picture> waveform = DrawWaveform(*loaded->sound);
        if (waveform) {
            shownFacts_ = DescribedFacts(loaded->description);
            showSound(std::move(*loaded->sound), std::move(waveform).value());
            return true;
        }
        loaded = std::move(waveform).error().InFile((*source)->Name());
    }
    if (!loaded) {
        refusal_ = RefusalText(loaded.error());
        shownFacts_ = {};
        showStatus();
        return false;
    }
    shownFacts_ = DescribedFacts(loaded->description);
    picture_ = std::move(loaded->picture);
    if (loaded->stream) film_.emplace(std::move(*loaded->stream));
    frames_ = std::move(loaded->frames);
    player_->Load(std::move(loaded->contents));
    if (film_) playback_.Reset(film_->facts().frameCount, film_->frameDuration());
    // A slide show's count and sound take a walk through the whole file: they follow once its
    // first slide is on screen. A timer, unlike a queued call, waits for that paint.
    const bool countLater = frames_ && !frames_->Counted();
    if (frames_) {
        playback_.Reset(countLater ? 0 : frameCount(), TicksOf(loaded->firstMilliseconds));
        followSequence(loaded->firstMilliseconds);
        offerChannels(*source);
    }
    if (film_ || (frames_ && !countLater && sequence_->HasStreamTimes())) shownFacts_.withSound = player_->HasSound();
    if (const FilmIndex* index = film_ ? player_->Film() : nullptr;
        index && (index->cutShort || static_cast<int64_t>(index->frames.size()) < index->facts.frameCount))
        shownFacts_.framesHeld = static_cast<int32_t>(index->frames.size());
    showLoadedPicture();
    if (countLater) {
        QTimer::singleShot(1, this, [this] {
            // Another file may have been loaded meanwhile; one already counted is left as it is.
            if (!frames_ || shownFacts_.frameCount > 0) return;
            shownFacts_.frameCount = frameCount();
            if (sequence_->HasStreamTimes()) shownFacts_.withSound = player_->HasSound();
            seekSlider_->SetRange(frameCount() - 1);
            followSlider();
            showStatus();
        });
        return true;
    }
    seekSlider_->SetRange(hasFrames() ? frameCount() - 1 : 0);
    return true;
}

void MainWindow::showLoadedPicture() {
    const Picture& shown = *shownPicture();
    offscreen_.SetSize(shown.width(), shown.height());
    view_->Show(shown);
    pictureShown_ = true;
    if (film_)
        framePosition_.Restart(film_->frameDuration(), film_->frameTime());
    else
        framePosition_.Restart(playback_.Delay());
    showStatus();
}

void MainWindow::followSequence(int32_t firstMilliseconds) {
    sequence_ = std::make_unique<TimedSequence>(*frames_, firstMilliseconds, [this](Frame&& frame) {
        playback_.SetDelay(TicksOf(frame.milliseconds));
        picture_ = std::move(frame.picture);
    });
}

const Picture* MainWindow::shownPicture() const {
    if (film_) return &film_->picture();
    return picture_.empty() ? nullptr : &picture_;
}

}  // namespace tarnwick
