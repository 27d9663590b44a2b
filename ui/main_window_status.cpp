// The status line under the window's parts.

#include <QLabel>

#include "stream/stream_reader.h"
#include "ui/main_window.h"

namespace tarnwick {

void MainWindow::showStatus() { statusLabel->setText(StatusText(shownFacts_, framePosition_)); }

void MainWindow::followFrame() {
    framePosition_.Advance(streamstate.offset, streamstate.delay);
    showStatus();
}

}  // namespace tarnwick
