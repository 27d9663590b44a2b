// Stepping through and playing the frames of an open stream.

#include "ui/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QTimer>

#include "ui/file_list.h"
#include "ui/picture_panel.h"
#include "ui/playback_area.h"
#include "ui/real_speed_player.h"

namespace tarnwick {

namespace {

// The current frame into `target`, sized to it first, with the top byte of every word cleared.
void CopyFrame(const Picture& frame, Bitmap& target) {
    target.SetSize(frame.width(), frame.height());
    for (int32_t y = 0; y < target.Height(); ++y) {
        const uint32_t* source = frame.row(y);
        uint32_t* row = target.ScanLine(y);
        for (int32_t x = 0; x < target.Width(); ++x) row[x] = source[x] & 0x00FFFFFFu;
    }
}

// The counter moves on only once the file is written.
void SaveFrame(const Bitmap& frame, const QString& fileName, const char* marker) {
    frame.SaveToFile((fileName + marker + QString::number(frameFileCounter) + ".bmp").toStdString());
    ++frameFileCounter;
}

}  // namespace

void MainWindow::onStep() {
    if (!stream_ || !stream_->Next()) return;
    followFrame();
    framePlayed_ = false;  // the panel now holds a later frame than the run drew
    CopyFrame(stream_->picture(), picturePanel->Picture());
    picturePanel->update();
    if (framesToBmpCheck->isChecked()) SaveFrame(picturePanel->Picture(), fileList->FileName(), "_fr_");
}

// Without an open stream only a sound plays; the next stream starts stopped anyway.
void MainWindow::onPlay() {
    framePlayed_ = false;
    if (!stream_) {
        player_->PlaySound();
        return;
    }
    if (realSpeedAction->isChecked() && !noDelayCheck->isChecked())
        player_->StartFilm(*stream_);  // a film whose frames have no times found keeps the frames' own pace
    stream_->playback().playing = true;
    // The timer rests while nothing plays; a tick now shows what an idle tick always showed.
    if (!playbackTimer->isActive()) playbackTimer->start();
}

void MainWindow::onPlayStop() {
    if (stream_ && stream_->playback().playing)
        onStop();
    else
        onPlay();
}

void MainWindow::onFirstFrame() {
    const QString fileName = fileList->FileName();
    if (!stream_ || fileName.isEmpty()) return;
    const bool playing = stream_->playback().playing;
    showResourceFile(fileName);
    if (playing && stream_) onPlay();
}

void MainWindow::onStop() {
    if (stream_) stream_->playback().playing = false;
    player_->Stop();
    keepPlayedFrame();
}

void MainWindow::onTick() {
    if (!stream_ || !stream_->playback().playing) {
        picturePanel->setVisible(true);
        playbackTimer->stop();
        return;
    }
    // Hidden so the frames painted on the playback area beneath it show; its own picture stays the still one.
    picturePanel->setVisible(false);
    FilmPlayback& playback = stream_->playback();
    // Ticking "NoDelay" during a run at real speed goes on at the fastest pace, without sound.
    if (player_->FilmRunning() && noDelayCheck->isChecked()) player_->Stop();
    if (player_->FilmRunning()) {
        if (!player_->Tick(*stream_, [this, &playback] {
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
    // At the end of the stream it wraps; the unchanged frame is shown again.
    if (stream_->Next()) followFrame();
    showPlayedFrame();
}

void MainWindow::endRun() {
    stream_->playback().playing = false;
    stream_->playback().framesPlayed = 0;
    keepPlayedFrame();
}

void MainWindow::showPlayedFrame() {
    CopyFrame(stream_->picture(), offscreenBitmap);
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
