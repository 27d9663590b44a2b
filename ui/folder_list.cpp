#include "ui/folder_list.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QStyle>

#include "ui/drives.h"
#include "ui/error_box.h"
#include "ui/fixed_height_delegate.h"
#include "ui/folders.h"

namespace tarnwick {

FolderList::FolderList(const QString& folder, const QStringList& driveRoots, QWidget* parent)
    : QListWidget(parent), driveRoots_(driveRoots) {
    setItemDelegate(new FixedHeightDelegate(16, this));
    connect(this, &QListWidget::itemDoubleClicked, this, &FolderList::Open);
    directory_ = QDir::cleanPath(folder);
    drive_ = DriveOf(directory_, driveRoots_);
    lastFolderOfDrive_[drive_] = directory_;
    Rebuild();
}

void FolderList::SetDirectory(const QString& folder) {
    MoveTo(folder);
    emit Changed();
}

void FolderList::SetDrive(const QString& root) {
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
    CheckFolderReadable(clean);
    directory_ = clean;
    drive_ = DriveOf(directory_, driveRoots_);
    lastFolderOfDrive_[drive_] = directory_;
    Rebuild();
}

void FolderList::Rebuild() {
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QString path = drive_;
    QStringList chain{drive_};
    const QString below = directory_.mid(drive_.size());
    for (const QString& part : below.split('/', Qt::SkipEmptyParts)) chain << part;
    int depth = 0;
    for (const QString& part : chain) {
        if (depth > 0) path = JoinPath(path, part);
        auto* entry = new QListWidgetItem(open, QString(depth * 2, ' ') + part, this);
        entry->setData(Qt::UserRole, path);
        ++depth;
    }
    setCurrentRow(count() - 1);
    for (const QString& name : SortedNames(directory_, QDir::Dirs)) {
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
