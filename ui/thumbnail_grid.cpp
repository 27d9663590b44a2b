#include "ui/thumbnail_grid.h"

#include <QAction>
#include <QMenu>

#include "ui/file_list.h"
#include "ui/folder_list.h"
#include "ui/log_view.h"
#include "ui/main_window.h"
#include "ui/picture_panel.h"
#include "ui/playback_area.h"
#include "ui/thumbnail_model.h"
#include "ui/thumbnail_view.h"

namespace tarnwick {
namespace {

int SelectedRow(const FileList& files) {
    const QList<QListWidgetItem*> selected = files.selectedItems();
    return selected.isEmpty() ? -1 : files.row(selected.front());
}

int SelectedRow(const ThumbnailView& grid) {
    const QModelIndexList selected = grid.selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.front().row();
}

// Everything left of the lists, down to the log's bottom: the check boxes' captions reach
// past the log's right edge.
void Place(MainWindow& window) {
    const QRect log = window.logView->geometry();
    window.thumbnailView->setGeometry(
        QRect(window.picturePanel->geometry().topLeft(), QPoint(window.folderList->geometry().left() - 2, log.bottom())));
}

// The grid shows the file list's selection.
void FollowFileList(MainWindow& window) {
    ThumbnailView& grid = *window.thumbnailView;
    const int row = SelectedRow(*window.fileList);
    if (row == SelectedRow(grid)) return;
    if (row < 0) {
        grid.clearSelection();
        return;
    }
    const QModelIndex index = grid.model()->index(row, 0);
    grid.setCurrentIndex(index);
    grid.scrollTo(index);
}

void Show(MainWindow& window, bool shown) {
    ThumbnailView& grid = *window.thumbnailView;
    if (!shown) {
        grid.hide();
        window.fileList->setFocus();
        return;
    }
    window.onStop();
    Place(window);
    FollowFileList(window);
    grid.show();
    grid.raise();
    grid.setFocus();
}

}  // namespace

void AddThumbnailGrid(MainWindow& window) {
    auto* grid = new ThumbnailView(window.centralWidget());
    grid->setObjectName(QStringLiteral("thumbnailView"));
    FileList* files = window.fileList;
    auto* model = new ThumbnailModel([files] { return files->Directory(); }, kThumbnailBox, grid);
    model->setSourceModel(files->model());
    grid->setModel(model);
    grid->hide();
    window.thumbnailView = grid;

    window.viewMenu->addSeparator();
    QAction* action = window.viewMenu->addAction(MainWindow::tr("Thumbnails"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    action->setCheckable(true);
    action->setObjectName(QStringLiteral("thumbnailsAction"));
    window.thumbnailsAction = action;

    QObject::connect(action, &QAction::toggled, grid, [&window](bool on) { Show(window, on); });
    if (auto* area = qobject_cast<PlaybackArea*>(window.centralWidget()))
        QObject::connect(area, &PlaybackArea::Resized, grid, [&window] {
            if (window.thumbnailView->isVisible()) Place(window);
        });
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, grid, [files, grid] {
        const int row = SelectedRow(*grid);
        if (row >= 0 && row != SelectedRow(*files)) files->setCurrentRow(row);
    });
    QObject::connect(files, &FileList::Changed, grid, [&window] { FollowFileList(window); });
    const auto open = [action] { action->setChecked(false); };
    QObject::connect(grid, &ThumbnailView::Opened, grid, open);
    QObject::connect(grid, &QAbstractItemView::doubleClicked, grid, open);
}

}  // namespace tarnwick
