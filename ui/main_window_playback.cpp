// Stepping through and playing the frames of an open stream.

#include "ui/main_window.h"

#include <QCheckBox>

#include "ui/file_list.h"
#include "ui/picture_panel.h"
#include "ui/playback_area.h"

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
    CopyFrame(stream_->picture(), picturePanel->Picture());
    picturePanel->update();
    if (framesToBmpCheck->isChecked()) SaveFrame(picturePanel->Picture(), fileList->FileName(), "_fr_");
}

// Without an open stream there is nothing to play; the next stream starts stopped anyway.
void MainWindow::onPlay() {
    if (stream_) stream_->playback().playing = true;
}

void MainWindow::onStop() {
    if (stream_) stream_->playback().playing = false;
}

void MainWindow::onTick() {
    if (!stream_ || !stream_->playback().playing) {
        picturePanel->setVisible(true);
        return;
    }
    // Hidden so the frames painted on the playback area beneath it show; its own picture stays the still one.
    picturePanel->setVisible(false);
    FilmPlayback& playback = stream_->playback();
    if (noDelayCheck->isChecked())
        playback.delay = 0;
    else
        --playback.delay;
    if (playback.delay > 0) return;
    if (playback.framesPlayed == playback.frameLimit) {
        playback.playing = false;
        playback.framesPlayed = 0;
        return;
    }
    ++playback.framesPlayed;
    (void)stream_->Next();  // at the end of the stream it wraps; the unchanged frame is shown again
    CopyFrame(stream_->picture(), offscreenBitmap);
    playbackArea_->DrawFrame(offscreenBitmap, picturePanel->x(), picturePanel->y());
    if (!framesToBmpCheck->isChecked()) return;
    Bitmap& panel = picturePanel->Picture();
    if (panel.Empty()) panel.SetSize(offscreenBitmap.Width(), offscreenBitmap.Height());
    offscreenBitmap.Draw(panel, 0, 0);
    picturePanel->update();
    SaveFrame(panel, fileList->FileName(), "fr");
}

}  // namespace tarnwick
