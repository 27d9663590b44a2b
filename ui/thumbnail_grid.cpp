/*
 * Builds a thumbnail view over the file list's model and a checkable menu action that shows or
 * hides it, then ties them together with signals. Selection runs both ways between list and grid,
 * and each side compares rows before it sets one, which keeps a change from echoing back and
 * forth. The lambdas hold the file list by reference, so it must outlive the grid.
 */
#include "ui/thumbnail_grid.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "ui/disc_drive.h"
#include "ui/file_list.h"
#include "ui/folders.h"
#include "ui/keys_kept.h"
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

// The grid shows the file list's selection.
void FollowFileList(const FileList& files, ThumbnailView& grid) {
    const int row = SelectedRow(files);
    // Also leaves the grid's scroll position alone when the row is the same.
    if (row == SelectedRow(grid)) return;
    if (row < 0) {
        grid.clearSelection();
        return;
    }
    const QModelIndex index = grid.model()->index(row, 0);
    grid.setCurrentIndex(index);
    grid.scrollTo(index);
}

}  // namespace

void AddThumbnailGrid(QMenu& viewMenu, PlaybackArea& area, FileList& files, std::shared_ptr<const DiscDrive> disc,
                      std::function<QRect()> place, std::function<void()> beforeShown) {
    auto* grid = new ThumbnailView(&area);
    grid->setObjectName(QStringLiteral("thumbnailView"));
    // The arrow keys, Home and End move through the cells, ahead of playback's keys.
    KeepKeys(grid, {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End});
    // The drive is shared: the decoding threads may outlive the window's own hold on it.
    auto* model = new ThumbnailModel(
        [&files] { return files.Directory(); }, kThumbnailBox,
        [disc](const QString& path, QSize box) {
            // Runs on the decoder's threads, so it must touch no widget. An image file is shown by
            // its label, unless the drive itself holds the path: then it is read like other files.
            if (DiscDrive::IsImageName(path) && !disc->Holds(path)) return DiscImageThumbnail(LocalPath(path));
            return DecodeThumbnail(disc->OpenSource(path), box);
        },
        grid);
    model->setSourceModel(files.model());
    grid->setModel(model);
    // A child not hidden explicitly would appear along with its parent.
    grid->hide();

    QAction* action = viewMenu.addAction(QCoreApplication::translate("tarnwick::MainWindow", "Thumbnails"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    action->setCheckable(true);
    action->setObjectName(QStringLiteral("thumbnailsAction"));

    QObject::connect(action, &QAction::toggled, grid, [&files, grid, place, beforeShown](bool shown) {
        if (!shown) {
            grid->hide();
            files.setFocus();
            return;
        }
        // Comes before place(), so that the geometry takes in whatever this call changes.
        beforeShown();
        grid->setGeometry(place());
        FollowFileList(files, *grid);
        grid->show();
        grid->raise();
        grid->setFocus();
    });
    // A hidden grid needs no resizing: it gets its geometry when next shown.
    QObject::connect(&area, &PlaybackArea::Resized, grid, [grid, place] {
        if (grid->isVisible()) grid->setGeometry(place());
    });
    // The view has this selection model only since setModel(), so the connection must come after
    // it. A row of -1, from a cleared grid, leaves the list's selection as it is.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, grid, [&files, grid] {
        const int row = SelectedRow(*grid);
        if (row >= 0 && row != SelectedRow(files)) files.setCurrentRow(row);
    });
    QObject::connect(&files, &FileList::Changed, grid, [&files, grid] { FollowFileList(files, *grid); });
    // A disc image opens as a drive, as Enter in the file list opens it.
    const auto open = [action, &files, disc] {
        // Unchecking runs the toggled handler at once: the grid is hidden and the list has the
        // focus before the item is activated.
        action->setChecked(false);
        if (DiscDrive::IsImageName(files.FileName()) && !disc->Holds(files.FileName()) && files.currentItem())
            emit files.itemActivated(files.currentItem());
    };
    QObject::connect(grid, &ThumbnailView::Opened, grid, open);
    QObject::connect(grid, &QAbstractItemView::doubleClicked, grid, open);
}

}  // namespace tarnwick
