// Stepping through and playing the frames of an open stream.

#include "ui/main_window.h"

#include <QCheckBox>
#include <QTimer>

#include "core/picdata.h"
#include "stream/stream_reader.h"
#include "ui/file_list.h"
#include "ui/picture_panel.h"
#include "ui/playback_area.h"

namespace tarnwick {

namespace {

// The current frame into `target`, sized to it first, with the top byte of every word cleared.
void CopyFrame(Bitmap& target) {
    target.SetSize(picdata.width, picdata.height);
    for (int32_t y = 0; y < target.Height(); ++y) {
        const uint32_t* source = &picdata.pixels[static_cast<std::size_t>(y) * picdata.width];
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
    if (NextStreamFrame() != 0) return;
    followFrame();
    CopyFrame(picturePanel->Picture());
    picturePanel->update();
    if (framesToBmpCheck->isChecked()) SaveFrame(picturePanel->Picture(), fileList->FileName(), "_fr_");
}

void MainWindow::onPlay() {
    streamstate.isPlaying = true;
    // The timer rests while nothing plays; what it shows is the same as ticking idly.
    if (!playbackTimer->isActive()) playbackTimer->start();
}

void MainWindow::onPlayStop() {
    if (streamstate.isPlaying)
        onStop();
    else
        onPlay();
}

void MainWindow::onFirstFrame() {
    const QString fileName = fileList->FileName();
    if (!streamstate.isOpen || fileName.isEmpty()) return;
    const bool playing = streamstate.isPlaying;
    showResourceFile(fileName);
    if (playing && streamstate.isOpen) onPlay();
}

void MainWindow::onStop() { streamstate.isPlaying = false; }

void MainWindow::onTick() {
    if (!streamstate.isPlaying || !streamstate.isOpen) {
        picturePanel->setVisible(true);
        playbackTimer->stop();
        return;
    }
    // Hidden so the frames painted on the playback area beneath it show; its own picture stays the still one.
    picturePanel->setVisible(false);
    if (noDelayCheck->isChecked())
        streamstate.delay = 0;
    else
        --streamstate.delay;
    if (streamstate.delay > 0) return;
    if (streamstate.framesPlayed == streamstate.frameLimit) {
        streamstate.isPlaying = false;
        streamstate.framesPlayed = 0;
        return;
    }
    ++streamstate.framesPlayed;
    // At the end of the stream it wraps; the unchanged frame is shown again.
    if (NextStreamFrame() == 0) followFrame();
    CopyFrame(offscreenBitmap);
    playbackArea_->DrawFrame(offscreenBitmap);
    if (!framesToBmpCheck->isChecked()) return;
    Bitmap& panel = picturePanel->Picture();
    if (panel.Empty()) panel.SetSize(offscreenBitmap.Width(), offscreenBitmap.Height());
    offscreenBitmap.Draw(panel, 0, 0);
    picturePanel->update();
    SaveFrame(panel, fileList->FileName(), "fr");
}

}  // namespace tarnwick
