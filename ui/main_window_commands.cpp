// The commands' thin handlers: each hands the shown file or picture to the part that acts
// on it, and the places opened by name go to browsing.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QStatusBar>
#include <algorithm>

#include "ui/export_commands.h"
#include "ui/file_browser.h"
#include "ui/file_list.h"
#include "ui/file_playback.h"
#include "ui/log_panel.h"
#include "ui/seek_slider.h"
#include "ui/main_window.h"
#include "ui/picture_panel.h"
#include "ui/picture_show.h"
#include "ui/picture_view.h"

namespace tarnwick {

namespace {

// The one local file or folder a drag carries; empty for anything else.
QString DroppedPath(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile()) return {};
    return data->urls().front().toLocalFile();
}

}  // namespace

void MainWindow::onSave() {
    // The flag is tested first because shownPicture() gives a pointer, which is dereferenced here.
    if (pictureShown_) exports_->Save(*shownPicture(), picturePanel_->Picture());
}

void MainWindow::onExportPng() {
    if (pictureShown_) exports_->ExportPng(*shownPicture());
}

void MainWindow::onConvertFolder() {
    exports_->ConvertFolder();
}

void MainWindow::onExtract() {
    if (archive_) exports_->Extract();
}

void MainWindow::onCopy() {
    // Ctrl+C in the log copies its text, as in any text.
    if (log_->FocusWidget()->hasFocus()) {
        log_->CopySelection();
        return;
    }
    if (!pictureShown_) return;
    playback_->KeepPlayedFrame();
    view_->Copy();
    // The message goes away by itself after 3000 milliseconds.
    statusBar()->showMessage(tr("Picture copied to the clipboard"), 3000);
}

// On frame 0 this asks for -1, which showFrame clamps back to 0, so nothing happens.
void MainWindow::onPreviousFrame() { showFrame(seekSlider_->value() - 1); }

void MainWindow::onLastFrame() { showFrame(seekSlider_->maximum()); }

void MainWindow::showFrame(int frame) {
    // Frames only: a sound's slider counts milliseconds.
    if (shownFacts_.frameCount <= 0 || seekSlider_->maximum() < 1) return;
    // With a maximum of 9, a request for -1 becomes 0 and one for 12 becomes 9.
    frame = std::clamp(frame, 0, seekSlider_->maximum());
    // The slider's own signal is emitted instead of setting its value here, so whatever answers a
    // drag answers the keys too. Asking for the current frame emits nothing.
    if (frame != seekSlider_->value()) emit seekSlider_->Sought(frame);
}

void MainWindow::onFullScreen(bool on) {
    if (on)
        show_->Start();
    else
        show_->Leave();
}

// Selects one row after another until a file shows a picture. It relies on pictureShown_ being up
// to date as soon as setCurrentRow returns. At most count rows are tried, so a folder without
// pictures ends back at its starting row, and an empty list never reaches the division by count.
void MainWindow::stepShow(int by) {
    FileList& files = browser_->Files();
    const int count = files.count();
    int row = files.currentRow();
    for (int tried = 0; tried < count; ++tried) {
        // The remainder of a negative number is negative in C++, hence the second step: with 5
        // files, going back from row 0 gives -1, then 4.
        row = ((row + by) % count + count) % count;
        files.setCurrentRow(row);
        if (pictureShown_) break;
    }
    show_->update();
}

void MainWindow::openPath(const QString& path) { browser_->Open(path); }

void MainWindow::onOpen() {
    // An openDialog that is set replaces the system's dialog. Either way an empty path means
    // cancel, and nothing is opened.
    const QString path = openDialog ? openDialog() : QFileDialog::getOpenFileName(this, tr("Open"), browser_->Directory());
    if (!path.isEmpty()) openPath(path);
}

void MainWindow::onOpenDiscImage() {
    const QString path = openDialog ? openDialog()
                                    : QFileDialog::getOpenFileName(this, tr("Open Disc Image"), browser_->Directory(),
                                                                   tr("Disc images (*.iso *.bin *.cue *.chd)"));
    if (!path.isEmpty()) openPath(path);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Left unaccepted, the drag is refused while still over the window, so a drop of several files
    // or of a web link does not arrive.
    if (!DroppedPath(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = DroppedPath(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // Run through RunHandler, as the handlers connected by wire are.
    RunHandler([&] { openPath(path); });
}

}  // namespace tarnwick
