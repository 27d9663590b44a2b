// The commands' thin handlers: each hands the shown file or picture to the part that acts
// on it, and the places opened by name go to browsing.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>

#include "ui/export_commands.h"
#include "ui/file_browser.h"
#include "ui/file_playback.h"
#include "ui/main_window.h"
#include "ui/picture_panel.h"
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
    if (pictureShown_) exports_->Save(*shownPicture(), picturePanel_->Picture());
}

void MainWindow::onExportPng() {
    if (pictureShown_) exports_->ExportPng(*shownPicture());
}

void MainWindow::onConvertFolder() {
    exports_->ConvertFolder([this](const QString& path) { return showResourceFile(path); }, picturePanel_->Picture());
    // The panel, the status line and Save go back to the selected file.
    showSelectedFile();
}

void MainWindow::onExtract() {
    if (archive_) exports_->Extract();
}

void MainWindow::onCopy() {
    if (!pictureShown_) return;
    playback_->KeepPlayedFrame();
    view_->Copy();
}

void MainWindow::onFullScreen(bool on) {
    if (on)
        showFullScreen();
    else
        showNormal();
}

void MainWindow::openPath(const QString& path) { browser_->Open(path); }

void MainWindow::onOpen() {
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
    if (!DroppedPath(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = DroppedPath(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    RunHandler([&] { openPath(path); });
}

}  // namespace tarnwick
