// The status line under the window's parts.

#include <QLabel>

#include "ui/main_window.h"

namespace tarnwick {

void MainWindow::showStatus() { statusLabel->setText(StatusText(shownFacts_, framePosition_)); }

void MainWindow::followFrame() {
    framePosition_.Advance(stream_->offset(), stream_->frameDuration());
    showStatus();
}

}  // namespace tarnwick
