// Opening a file or folder named on the command line.

#include <QFileInfo>
#include <QSignalBlocker>

#include "ui/drive_selector.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"
#include "ui/main_window.h"

namespace tarnwick {

void MainWindow::openPath(const QString& path) {
    // The first listing as the window opens would undo the selection, so it waits for that.
    if (!filesListed_)
        pendingPath_ = path;
    else
        applyOpenPath(path);
}

void MainWindow::applyOpenPath(const QString& path) {
    const QFileInfo target(path);
    if (!target.exists()) return;
    folderList->SetDirectory(target.isDir() ? target.absoluteFilePath() : target.absolutePath());
    {
        const QSignalBlocker quiet(driveSelector);
        driveSelector->setCurrentIndex(driveSelector->findData(folderList->Drive()));
    }
    if (target.isDir()) return;
    const QList<QListWidgetItem*> found = fileList->findItems(target.fileName(), Qt::MatchExactly);
    if (found.isEmpty()) return;
    fileList->setCurrentItem(found.front());
    fileList->scrollToItem(found.front());
}

}  // namespace tarnwick
