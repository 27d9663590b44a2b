// Stepping through and playing the frames of a film, an animation or a slide show.

#include "ui/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QTimer>

#include "core/display.h"
#include "ui/file_list.h"
#include "ui/picture_panel.h"
#include "ui/playback_area.h"
#include "ui/real_speed_player.h"
#include "ui/timed_sequence.h"

namespace tarnwick {

namespace {

// The current frame into `target`, sized to it first, in the bitmap's colour order (an
// animation's cels have red and blue the other way round from a film's frames), with the
// top byte of every word cleared.
void CopyFrame(const Picture& frame, Bitmap& target) {
    target.SetSize(frame.width(), frame.height());
    for (int32_t y = 0; y < target.Height(); ++y) {
        uint32_t* row = target.ScanLine(y);
        PictureRowToBitmap(frame, y, row);
        for (int32_t x = 0; x < target.Width(); ++x) row[x] &= 0x00FFFFFFu;
    }
}

// The counter moves on only once the file is written.
void SaveFrame(const Bitmap& frame, const QString& fileName, const char* marker) {
    frame.SaveToFile((fileName + marker + QString::number(frameFileCounter) + ".bmp").toStdString());
    ++frameFileCounter;
}

}  // namespace

// The next frame becomes what is shown; false when there is none.
bool MainWindow::advance() {
    if (!frames_) return false;
    if (!frames_->film()) return sequence_->Step();
    // A film shows its stream's own picture and keeps its own delay (a pause at a stream
    // header leaves it as it was).
    return static_cast<bool>(frames_->Next());
}

void MainWindow::onStep() {
    if (!advance()) return;
    followFrame();
    framePlayed_ = false;  // the panel now holds a later frame than the run drew
    CopyFrame(*shownPicture(), picturePanel->Picture());
    picturePanel->update();
    if (framesToBmpCheck->isChecked()) SaveFrame(picturePanel->Picture(), fileList->FileName(), "_fr_");
}

// Without frames only a sound plays; the next file starts stopped anyway.
void MainWindow::onPlay() {
    framePlayed_ = false;
    if (!frames_) {
        player_->PlaySound();
        if (!player_->Running()) return;
        followSound();
        if (!playbackTimer->isActive()) playbackTimer->start();
        return;
    }
    // A film whose frames have no times found keeps the frames' own pace.
    if (realSpeedAction->isChecked() && !noDelayCheck->isChecked()) {
        if (FilmStream* film = frames_->film())
            player_->StartFilm(*film);
        else
            player_->StartFrames(*sequence_, sequence_->HasStreamTimes());
    }
    frames_->playback().playing = true;
    // The timer rests while nothing plays; a tick now shows what an idle tick always showed.
    if (!playbackTimer->isActive()) playbackTimer->start();
}

void MainWindow::onPlayStop() {
    if (frames_ ? frames_->playback().playing : player_->Running())
        onStop();
    else
        onPlay();
}

void MainWindow::onFirstFrame() {
    const QString fileName = fileList->FileName();
    if (!frames_ || fileName.isEmpty()) return;
    const bool playing = frames_->playback().playing;
    showResourceFile(fileName);
    if (playing && frames_) onPlay();
}

void MainWindow::onStop() {
    if (frames_) frames_->playback().playing = false;
    player_->Stop();
    picturePanel->SetCursor(std::nullopt);
    keepPlayedFrame();
}

void MainWindow::onTick() {
    if (!frames_ || !frames_->playback().playing) {
        picturePanel->setVisible(true);
        if (!frames_ && player_->Running()) {
            followSound();
            return;
        }
        playbackTimer->stop();
        return;
    }
    // Hidden so the frames painted on the playback area beneath it show; its own picture stays the still one.
    picturePanel->setVisible(false);
    FilmPlayback& playback = frames_->playback();
    // Ticking "NoDelay" during a run at real speed goes on at the fastest pace, without sound.
    if (player_->Running() && noDelayCheck->isChecked()) player_->Stop();
    if (player_->Running()) {
        if (!player_->Tick([this, &playback] {
                ++playback.framesPlayed;
                followFrame();
                showPlayedFrame();
            }))
            endRun();
        return;
    }
    if (noDelayCheck->isChecked())
        playback.delay = 0;
    else
        --playback.delay;
    if (playback.delay > 0) return;
    if (playback.framesPlayed == playback.frameLimit) {
        endRun();
        return;
    }
    ++playback.framesPlayed;
    // At the end of a film it wraps; the unchanged frame is shown again.
    if (advance()) followFrame();
    showPlayedFrame();
}

void MainWindow::endRun() {
    frames_->playback().playing = false;
    frames_->playback().framesPlayed = 0;
    keepPlayedFrame();
}

void MainWindow::showPlayedFrame() {
    CopyFrame(*shownPicture(), offscreenBitmap);
    playbackArea_->DrawFrame(offscreenBitmap);
    framePlayed_ = true;
    if (!framesToBmpCheck->isChecked()) return;
    keepPlayedFrame();
    SaveFrame(picturePanel->Picture(), fileList->FileName(), "fr");
}

void MainWindow::keepPlayedFrame() {
    if (!framePlayed_) return;
    framePlayed_ = false;
    Bitmap& panel = picturePanel->Picture();
    if (panel.Empty()) panel.SetSize(offscreenBitmap.Width(), offscreenBitmap.Height());
    offscreenBitmap.Draw(panel, 0, 0);
    picturePanel->update();
}

}  // namespace tarnwick
