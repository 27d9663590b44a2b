// Stepping through and playing the frames of a film, an animation or a slide show.

#include "ui/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <algorithm>
#include <climits>

#include "core/display.h"
#include "ui/disc_drive.h"
#include "ui/export_commands.h"
#include "ui/file_browser.h"
#include "ui/folders.h"
#include "ui/picture_panel.h"
#include "ui/playback_area.h"
#include "ui/real_speed_player.h"
#include "ui/seek_slider.h"
#include "ui/timed_sequence.h"

namespace tarnwick {

namespace {

// The current frame into `target`, sized to it first, in the bitmap's colour order (an
// animation's cels have red and blue the other way round from a film's frames). A film
// frame's top byte is cleared; an animation's keeps marking the pixels its cels left undrawn.
void CopyFrame(const Picture& frame, bool film, Bitmap& target) {
    target.SetSize(frame.width(), frame.height());
    for (int32_t y = 0; y < target.Height(); ++y) {
        uint32_t* row = target.ScanLine(y);
        PictureRowToBitmap(frame, y, row);
        if (film)
            for (int32_t x = 0; x < target.Width(); ++x) row[x] &= 0x00FFFFFFu;
    }
}

}  // namespace

// The counter moves on only once the file is written. With no file selected the name is
// the listed folder's, so frame files land there; from an image, beside it.
void MainWindow::saveFrame(const Bitmap& frame, const char* marker) {
    const QString base = browser_->FileName().isEmpty() ? JoinPath(browser_->Directory(), QString()) : browser_->FileName();
    const QString target = disc_->OutputPath(base, marker + QString::number(frameFileCounter_) + ".bmp");
    exports_->WriteBmp(frame, base, target);
    if (frameFileCounter_ == 0) sayWhereWritten(base, target);
    ++frameFileCounter_;
}

bool MainWindow::advance() {
    if (frames_) return sequence_->Step();
    if (!film_) return false;
    // A film shows its stream's own picture; a pause at a stream header leaves it and the
    // delay as they were.
    const bool stepped = static_cast<bool>(film_->Next());
    if (film_->frameRead()) playback_.SetDelay(film_->frameDuration());
    return stepped;
}

int32_t MainWindow::frameCount() const {
    if (film_) return std::max(film_->facts().frameCount, 0);
    return frames_ ? static_cast<int32_t>(std::min<std::size_t>(frames_->FrameCount(), INT32_MAX)) : 0;
}

void MainWindow::onStep() {
    if (!advance()) return;
    followFrame();
    framePlayed_ = false;  // the panel now holds a later frame than the run drew
    CopyFrame(*shownPicture(), film_.has_value(), picturePanel_->Picture());
    picturePanel_->PictureChanged();
    if (framesToBmpCheck_->isChecked()) saveFrame(picturePanel_->Picture(), "_fr_");
}

// Without frames only a sound plays; the next file starts stopped anyway.
void MainWindow::onPlay() {
    framePlayed_ = false;
    if (!hasFrames()) {
        if (player_->Running()) return;
        player_->PlaySound(seekSlider_->isVisible() ? seekSlider_->value() / 1000.0 : 0.0);
        if (!player_->Running()) return;
        followSound();
        if (!playbackTimer_->isActive()) playbackTimer_->start();
        return;
    }
    // A film whose frames have no times found keeps the frames' own pace.
    if (realSpeedAction_->isChecked() && !noDelayCheck_->isChecked()) {
        if (film_)
            player_->StartFilm(*film_, [this] { return advance(); });
        else
            player_->StartFrames(*sequence_, sequence_->HasStreamTimes());
    }
    if (film_) {
        playback_.Play();
    } else {
        // An animation's run goes on to its last frame, from the first again when the last is shown.
        const int32_t count = frameCount();
        const int32_t shown = framePosition_.Frame() - 1;
        playback_.PlayRun(shown >= count - 1 ? count : count - 1 - shown);
    }
    // The timer rests while nothing plays; a tick now shows what an idle tick always showed.
    if (!playbackTimer_->isActive()) playbackTimer_->start();
}

void MainWindow::onPlayStop() {
    if (hasFrames() ? playback_.Playing() : player_->Running())
        onStop();
    else
        onPlay();
}

bool MainWindow::rewindFrames() {
    if (film_) {
        // A film's walk starts over only by opening it again.
        const bool shown = showResourceFile(browser_->FileName());
        return shown && hasFrames();
    }
    frames_->Rewind();
    Result<Frame> first = frames_->Next();
    if (!first) return false;
    showFirstFrame(std::move(first).value());
    return true;
}

void MainWindow::showFirstFrame(Frame first) {
    sequence_.reset();
    playback_.Reset(frameCount(), TicksOf(first.milliseconds));
    followSequence(first.milliseconds);
    picture_ = std::move(first.picture);
    showLoadedPicture();
}

void MainWindow::onFirstFrame() {
    if (!hasFrames() || browser_->FileName().isEmpty()) return;
    const bool playing = playback_.Playing();
    onStop();
    if (rewindFrames() && playing) onPlay();
    followSlider();
}

void MainWindow::onSeek(int position) {
    if (!hasFrames()) {
        // A sound plays on from the position chosen; a stopped one starts there next.
        if (player_->Running()) player_->PlaySound(position / 1000.0);
        showStatus();
        return;
    }
    onStop();
    if (position < framePosition_.Frame() - 1 && !rewindFrames()) return;
    // Every frame on the way is decoded, since each may build on the one before.
    const int32_t limit = frameCount();
    for (int32_t steps = 0; framePosition_.Frame() - 1 < position && steps < limit; ++steps) {
        if (!advance()) break;
        followFrame();
    }
    CopyFrame(*shownPicture(), film_.has_value(), picturePanel_->Picture());
    picturePanel_->PictureChanged();
}

void MainWindow::onStop() {
    playback_.Stop();
    // A stopped sound starts from its beginning next time, unless the slider is moved.
    if (!hasFrames() && player_->Running()) seekSlider_->Follow(0);
    player_->Stop();
    picturePanel_->SetCursor(std::nullopt);
    keepPlayedFrame();
}

void MainWindow::onTick() {
    if (!hasFrames() || !playback_.Playing()) {
        picturePanel_->setVisible(true);
        if (!hasFrames() && player_->Running()) {
            followSound();
            return;
        }
        playbackTimer_->stop();
        return;
    }
    // Hidden so the frames painted on the playback area beneath it show; its own picture stays the still one.
    picturePanel_->setVisible(false);
    // Ticking "NoDelay" during a run at real speed goes on at the fastest pace, without sound.
    if (player_->Running() && noDelayCheck_->isChecked()) player_->Stop();
    if (player_->Running()) {
        if (!player_->Tick([this] {
                playback_.CountFrame();
                followFrame();
                showPlayedFrame();
            }))
            endRun();
        return;
    }
    switch (playback_.OnTick(noDelayCheck_->isChecked())) {
        case PlaybackController::Tick::Wait: return;
        case PlaybackController::Tick::End: keepPlayedFrame(); return;
        case PlaybackController::Tick::Advance: break;
    }
    // At the end of a film it wraps; the unchanged frame is shown again.
    if (advance()) followFrame();
    showPlayedFrame();
}

void MainWindow::endRun() {
    playback_.EndRun();
    keepPlayedFrame();
}

void MainWindow::showPlayedFrame() {
    CopyFrame(*shownPicture(), film_.has_value(), offscreen_);
    playbackArea_->DrawFrame(offscreen_);
    framePlayed_ = true;
    if (!framesToBmpCheck_->isChecked()) return;
    keepPlayedFrame();
    saveFrame(picturePanel_->Picture(), "fr");
}

void MainWindow::keepPlayedFrame() {
    if (!framePlayed_) return;
    framePlayed_ = false;
    Bitmap& panel = picturePanel_->Picture();
    if (panel.Empty()) panel.SetSize(offscreen_.Width(), offscreen_.Height());
    offscreen_.Draw(panel, 0, 0);
    picturePanel_->PictureChanged();
}

}  // namespace tarnwick
