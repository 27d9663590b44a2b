/*
 * Shows the folders from the drive's root down to the current directory, then that directory's
 * subfolders, as an indented list. Each row carries its full path in Qt::UserRole, which a
 * double-click or Enter reads back to move there. Moves go through MoveTo, which updates the
 * directory, its drive and the folder remembered for that drive together before the rows are
 * refilled.
 */
#include "ui/folder_list.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

#include "ui/disc_drive.h"
#include "ui/drives.h"
#include "ui/error_box.h"
#include "ui/fixed_height_delegate.h"
#include "ui/folders.h"

namespace tarnwick {

FolderList::FolderList(const QString& folder, const QStringList& driveRoots, const DiscDrive& disc, QWidget* parent)
    : QListWidget(parent), driveRoots_(driveRoots), disc_(disc) {
    // The view does not own its delegate, so the list is made its parent to delete it.
    setItemDelegate(new FixedHeightDelegate(16, this));
    connect(this, &QListWidget::itemDoubleClicked, this, &FolderList::Open);
    directory_ = QDir::cleanPath(folder);
    drive_ = DriveHolding(directory_);
    lastFolderOfDrive_[drive_] = directory_;
    Rebuild();
}

// The disc is asked first; the drive roots decide only for folders it does not hold.
QString FolderList::DriveHolding(const QString& folder) const {
    return disc_.Holds(folder) ? disc_.Root() : DriveOf(folder, driveRoots_);
}

void FolderList::SetDirectory(const QString& folder) {
    MoveTo(folder);
    emit Changed();
}

void FolderList::SetDrive(const QString& root) {
    // A drive not visited yet opens at its root. Changed is not emitted here, unlike in
    // SetDirectory.
    MoveTo(lastFolderOfDrive_.value(root, root));
}

void FolderList::Update() {
    Rebuild();
    emit Changed();
}

void FolderList::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        Open(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void FolderList::MoveTo(const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    // Checked before any member changes, so an exception here leaves the list as it was.
    disc_.CheckFolderReadable(clean);
    directory_ = clean;
    drive_ = DriveHolding(directory_);
    lastFolderOfDrive_[drive_] = directory_;
    Rebuild();
}

void FolderList::Rebuild() {
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QString path = drive_;
    QStringList chain{drive_};
    // With drive "C:/" and directory "C:/a/b" this is "a/b": the chain's rows are indented 0, 2
    // and 4 spaces, the subfolders 6.
    const QString below = directory_.mid(drive_.size());
    for (const QString& part : below.split('/', Qt::SkipEmptyParts)) chain << part;
    int depth = 0;
    for (const QString& part : chain) {
        if (depth > 0) path = JoinPath(path, part);
        // An image's root shows as the image's file name, not as its path.
        const QString shown = depth == 0 && disc_.Holds(path) ? QFileInfo(path.chopped(1)).fileName() : part;
        auto* entry = new QListWidgetItem(open, QString(depth * 2, ' ') + shown, this);
        entry->setData(Qt::UserRole, path);
        ++depth;
    }
    // Done before the subfolders are added, while the last row is still the current directory.
    setCurrentRow(count() - 1);
    for (const QString& name : disc_.SortedNames(directory_, QDir::Dirs)) {
        auto* entry = new QListWidgetItem(closed, QString(depth * 2, ' ') + name, this);
        entry->setData(Qt::UserRole, JoinPath(directory_, name));
    }
}

void FolderList::Open(QListWidgetItem* item) {
    // Queued: moving rebuilds the list, which deletes the item whose event is running.
    const QString folder = item->data(Qt::UserRole).toString();
    QMetaObject::invokeMethod(
        this, [this, folder] { RunHandler([&] { SetDirectory(folder); }); }, Qt::QueuedConnection);
}

}  // namespace tarnwick
