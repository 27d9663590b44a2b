// Stepping through, playing and seeking the frames of a film, an animation or a slide show,
// and playing a sound alone.

#include <QAction>
#include <QCheckBox>
#include <QTimer>
#include <algorithm>
#include <climits>

#include "core/display.h"
#include "ui/export_commands.h"
#include "ui/file_browser.h"
#include "ui/file_playback.h"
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

void FilePlayback::saveFrame(const Bitmap& frame) {
    const QString channel = channels_.empty() ? QString() : QString::fromStdString(frames_->Label());
    exports_.WriteFrame(frame, channel, framePosition_.Frame() - 1);
}

bool FilePlayback::advance() {
    if (frames_) return sequence_->Step();
    if (!film_) return false;
    // A film shows its stream's own picture; a pause at a stream header leaves it and the
    // delay as they were.
    const bool stepped = static_cast<bool>(film_->Next());
    if (film_->frameRead()) controller_.SetDelay(film_->frameDuration());
    return stepped;
}

int32_t FilePlayback::frameCount() const {
    if (film_) return filmFrames_;
    return frames_ ? static_cast<int32_t>(std::min<std::size_t>(frames_->FrameCount(), INT32_MAX)) : 0;
}

void FilePlayback::onStep() {
    if (!advance()) return;
    followFrame();
    framePlayed_ = false;  // the panel now holds a later frame than the run drew
    CopyFrame(*Shown(), film_.has_value(), panel_.Picture());
    panel_.PictureChanged();
    if (framesToBmpCheck_->isChecked()) saveFrame(panel_.Picture());
}

// Without frames only a sound plays; the next file starts stopped anyway.
void FilePlayback::onPlay() {
    framePlayed_ = false;
    if (!hasFrames()) {
        if (player_->Running()) return;
        player_->PlaySound(seekSlider_->isVisible() ? seekSlider_->value() / 1000.0 : 0.0);
        if (!player_->Running()) return;
        followSound();
        if (!timer_->isActive()) timer_->start();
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
        controller_.Play();
    } else {
        // An animation's run goes on to its last frame, from the first again when the last is shown.
        const int32_t count = frameCount();
        const int32_t shown = framePosition_.Frame() - 1;
        controller_.PlayRun(shown >= count - 1 ? count : count - 1 - shown);
    }
    // The timer rests while nothing plays; a tick now shows what an idle tick always showed.
    if (!timer_->isActive()) timer_->start();
}

void FilePlayback::onPlayStop() {
    if (hasFrames() ? controller_.Playing() : player_->Running())
        Stop();
    else
        onPlay();
}

bool FilePlayback::rewindFrames() {
    if (film_) {
        // A film's walk starts over only by opening it again, in the same place, so that
        // the run's player, which reads it, follows.
        Result<FilmStream> again = FilmStream::Open(filmSource_);
        if (!again) return false;
        film_.emplace(std::move(again).value());
        controller_.Reset(film_->facts().frameCount, film_->frameDuration());
        showLoadedPicture();
        return true;
    }
    frames_->Rewind();
    Result<Frame> first = frames_->Next();
    if (!first) return false;
    showFirstFrame(std::move(first).value());
    return true;
}

void FilePlayback::showFirstFrame(Frame first) {
    sequence_.reset();
    controller_.Reset(frameCount(), TicksOf(first.milliseconds));
    followSequence(first.milliseconds);
    picture_ = std::move(first.picture);
    showLoadedPicture();
}

void FilePlayback::onFirstFrame() {
    if (!hasFrames() || browser_.FileName().isEmpty()) return;
    const bool playing = controller_.Playing();
    Stop();
    if (rewindFrames() && playing) onPlay();
    followSlider();
}

void FilePlayback::onSeek(int position) {
    if (!hasFrames()) {
        // A sound plays on from the position chosen; a stopped one starts there next.
        if (player_->Running()) player_->PlaySound(position / 1000.0);
        emit StatusChanged();
        return;
    }
    Stop();
    if (position < framePosition_.Frame() - 1 && !rewindFrames()) return;
    // Every frame on the way is decoded, since each may build on the one before. A frame
    // that fails is passed all the same, and a pause at a stream header is no frame; the
    // bound keeps a walk that does not move from holding the window.
    for (int32_t steps = 2 * (frameCount() + 1); framePosition_.Frame() - 1 < position && steps > 0; --steps) {
        advance();
        followFrame();
    }
    CopyFrame(*Shown(), film_.has_value(), panel_.Picture());
    panel_.PictureChanged();
}

void FilePlayback::Stop() {
    controller_.Stop();
    // A stopped sound starts from its beginning next time, unless the slider is moved.
    if (!hasFrames() && player_->Running()) seekSlider_->Follow(0);
    player_->Stop();
    panel_.SetCursor(std::nullopt);
    KeepPlayedFrame();
}

void FilePlayback::onTick() {
    if (!hasFrames() || !controller_.Playing()) {
        panel_.setVisible(true);
        if (!hasFrames() && player_->Running()) {
            followSound();
            return;
        }
        timer_->stop();
        return;
    }
    // Hidden so the frames painted on the playback area beneath it show; its own picture stays the still one.
    panel_.setVisible(false);
    // Ticking "NoDelay" during a run at real speed goes on at the fastest pace, without sound.
    if (player_->Running() && noDelayCheck_->isChecked()) player_->Stop();
    if (player_->Running()) {
        if (!player_->Tick([this] {
                controller_.CountFrame();
                followFrame();
                showPlayedFrame();
            }))
            endRun();
        return;
    }
    switch (controller_.OnTick(noDelayCheck_->isChecked())) {
        case PlaybackController::Tick::Wait: return;
        case PlaybackController::Tick::End: endRun(); return;
        case PlaybackController::Tick::Advance: break;
    }
    // At the end of a film it wraps; the unchanged frame is shown again.
    if (advance()) followFrame();
    showPlayedFrame();
}

void FilePlayback::endRun() {
    controller_.EndRun();
    KeepPlayedFrame();
    if (loopCheck_->isChecked()) onPlay();
}

void FilePlayback::showPlayedFrame() {
    CopyFrame(*Shown(), film_.has_value(), offscreen_);
    area_.DrawFrame(offscreen_);
    framePlayed_ = true;
    if (!framesToBmpCheck_->isChecked()) return;
    KeepPlayedFrame();
    saveFrame(panel_.Picture());
}

void FilePlayback::KeepPlayedFrame() {
    if (!framePlayed_) return;
    framePlayed_ = false;
    Bitmap& panel = panel_.Picture();
    if (panel.Empty()) panel.SetSize(offscreen_.Width(), offscreen_.Height());
    offscreen_.Draw(panel, 0, 0);
    panel_.PictureChanged();
}

}  // namespace tarnwick
