#include "ui/file_list.h"

#include <QSignalBlocker>

#include "ui/fixed_height_delegate.h"
#include "ui/folders.h"

namespace tarnwick {

FileList::FileList(const QString& folder, QWidget* parent) : QListWidget(parent), directory_(folder) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedHeightDelegate(13, this));
    // Selection, not the current row: focus alone moves the current row without choosing a file.
    connect(this, &QListWidget::itemSelectionChanged, this, &FileList::SelectionMoved);
}

void FileList::Update() {
    SetWorkingDirectory(directory_);
    {
        const QSignalBlocker blocker(this);
        clear();
        addItems(SortedNames(directory_, QDir::Files));
    }
    reportedRow_ = -1;
    emit Changed();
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
