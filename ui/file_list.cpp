#include "ui/file_list.h"

#include <QSignalBlocker>

#include "ui/disc_drive.h"
#include "ui/error_box.h"
#include "ui/fixed_height_delegate.h"
#include "ui/folders.h"

namespace tarnwick {

FileList::FileList(const QString& folder, const DiscDrive& drive, QWidget* parent)
    : QListWidget(parent), directory_(folder), drive_(drive) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedHeightDelegate(13, this));
    // Selection, not the current row: focus alone moves the current row without choosing a file.
    connect(this, &QListWidget::itemSelectionChanged, this, &FileList::SelectionMoved);
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(250);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &refreshTimer_, qOverload<>(&QTimer::start));
    connect(&refreshTimer_, &QTimer::timeout, this, [this] { RunHandler([this] { Refresh(); }); });
}

void FileList::Update() {
    drive_.CheckFolderReadable(directory_);
    {
        const QSignalBlocker blocker(this);
        clear();
        addItems(drive_.SortedNames(directory_, QDir::Files));
        // The first file is current but not chosen, as focus alone makes it: Down goes on to
        // the second, whether the folder is the first listed or one opened later.
        if (count() > 0) selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
    }
    reportedRow_ = -1;
    Watch();
    emit Changed();
}

void FileList::Watch() {
    // An image never changes while it is open.
    const QStringList wanted = drive_.Holds(directory_) ? QStringList() : QStringList{directory_};
    const QStringList watched = watcher_.directories();
    if (watched == wanted) return;
    if (!watched.isEmpty()) watcher_.removePaths(watched);
    if (!wanted.isEmpty()) watcher_.addPaths(wanted);
}

void FileList::Refresh() {
    const QStringList names = drive_.SortedNames(directory_, QDir::Files);
    QStringList listed;
    for (int i = 0; i < count(); ++i) listed << item(i)->text();
    if (names == listed) return;
    const int selected = SelectedRow();
    const QString selectedName = selected < 0 ? QString() : item(selected)->text();
    const int topRow = indexAt(QPoint(0, 0)).row();
    const QString topName = topRow < 0 ? QString() : item(topRow)->text();
    {
        const QSignalBlocker blocker(this);
        clear();
        addItems(names);
        const int again = names.indexOf(selectedName);
        if (again >= 0) setCurrentRow(again);
        reportedRow_ = selected < 0 ? -1 : again;
        const int top = names.indexOf(topName);
        if (top >= 0) scrollToItem(item(top), QAbstractItemView::PositionAtTop);
    }
    // The selected file vanished: the list reports that nothing is selected any more.
    if (selected >= 0 && reportedRow_ < 0) emit Changed();
}

QString FileList::FileName() const {
    const int row = SelectedRow();
    return row < 0 ? QString() : JoinPath(directory_, item(row)->text());
}

int FileList::SelectedRow() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.front());
}

void FileList::SelectionMoved() {
    const int selected = SelectedRow();
    if (selected == reportedRow_) return;
    reportedRow_ = selected;
    emit Changed();
}

}  // namespace tarnwick
