// Opening a file, folder or disc image: named on the command line, chosen in File → Open…
// or Open Recent, or dropped on the window.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QSignalBlocker>

#include "ui/drive_selector.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"
#include "ui/main_window.h"
#include "ui/recent_files.h"

namespace tarnwick {

namespace {

// The one local file or folder a drag carries; empty for anything else.
QString DroppedPath(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile()) return {};
    return data->urls().front().toLocalFile();
}

}  // namespace

void MainWindow::openPath(const QString& path) {
    if (QFileInfo::exists(path)) recent_->Add(QFileInfo(path).absoluteFilePath());
    // The first listing as the window opens would undo the selection, so it waits for that.
    if (!filesListed_)
        pendingPath_ = path;
    else
        selectPath(path);
}

void MainWindow::selectPath(const QString& path) {
    QString folder, file;
    if (!placeInImage(path, folder, file)) {
        const QFileInfo target(path);
        if (!target.exists()) return;
        folder = target.isDir() ? target.absoluteFilePath() : target.absolutePath();
        file = target.isDir() ? QString() : target.fileName();
    }
    folderList->SetDirectory(folder);
    {
        const QSignalBlocker quiet(driveSelector);
        driveSelector->setCurrentIndex(driveSelector->findData(folderList->Drive()));
    }
    if (file.isEmpty()) return;
    const QList<QListWidgetItem*> found = fileList->findItems(file, Qt::MatchExactly);
    if (found.isEmpty()) return;
    fileList->setCurrentItem(found.front());
    fileList->scrollToItem(found.front());
}

void MainWindow::onOpen() {
    const QString path = openDialog ? openDialog() : QFileDialog::getOpenFileName(this, tr("Open"), fileList->Directory());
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
