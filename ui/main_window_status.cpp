// The status line under the window's parts.

#include <QLabel>

#include "ui/main_window.h"

namespace tarnwick {

void MainWindow::showStatus() { statusLabel->setText(StatusText(shownFacts_, framePosition_)); }

void MainWindow::followFrame() {
    if (!frames_) return;
    if (const FilmStream* film = frames_->film()) {
        framePosition_.Advance(film->offset(), film->frameDuration(), film->frameTime());
    } else {
        // After its last frame an animation starts over: a position below the last one.
        const auto shown = static_cast<std::size_t>(framePosition_.Frame());
        framePosition_.Advance(shown >= frames_->FrameCount() ? -1 : framePosition_.Frame(), frames_->playback().delay);
    }
    showStatus();
}

}  // namespace tarnwick
