// The View and Playback menus: zoom, undrawn pixels, playback keys, and the layout that
// follows the window's size.

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>

#include "ui/drive_selector.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"
#include "ui/keys_kept.h"
#include "ui/main_window.h"
#include "ui/picture_panel.h"
#include "ui/playback_area.h"
#include "ui/window_layout.h"

namespace tarnwick {

namespace {

// The first of the keys is the primary one, which the menu shows beside the text; the others work
// as well.
QAction* AddAction(QMenu* menu, const QString& text, const QList<QKeySequence>& keys) {
    QAction* action = menu->addAction(text);
    action->setShortcuts(keys);
    return action;
}

}  // namespace

// Must run before connectViewSignals(), which connects the actions made here. The actions, lists
// and panel it refers to, such as optionsAction, fullScreenAction and picturePanel, must exist
// already.
void MainWindow::createViewMenus() {
    viewMenu = new QMenu(tr("View"), this);
    viewMenu->setObjectName(QStringLiteral("viewMenu"));
    mainMenu->insertMenu(optionsAction, viewMenu);
    zoomGroup = new QActionGroup(this);
    zoomGroup->setObjectName(QStringLiteral("zoomGroup"));
    fitAction = AddAction(viewMenu, tr("Fit to Panel"), {QKeySequence(Qt::CTRL | Qt::Key_F)});
    fitAction->setObjectName(QStringLiteral("fitAction"));
    fitAction->setCheckable(true);
    zoomGroup->addAction(fitAction);
    for (int scale = 1; scale <= Zoom::kMaxScale; ++scale) {
        // The digit keys follow one another in Qt's key codes, so scale 3 gets Ctrl+3. This holds
        // up to 9; a larger kMaxScale would run past the digits.
        QList<QKeySequence> keys{QKeySequence(Qt::CTRL | (Qt::Key_0 + scale))};
        // Prepending makes Ctrl+0 the primary shortcut of 1x, with Ctrl+1 still working.
        if (scale == 1) keys.prepend(QKeySequence(Qt::CTRL | Qt::Key_0));
        QAction* action = AddAction(viewMenu, tr("%1x").arg(scale), keys);
        action->setCheckable(true);
        // The zoom handler and showZoomChecks() read the scale back from here.
        action->setData(scale);
        action->setObjectName(QStringLiteral("zoom%1Action").arg(scale));
        zoomGroup->addAction(action);
    }
    viewMenu->addSeparator();
    zoomInAction = AddAction(viewMenu, tr("Zoom In"),
                             {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    zoomInAction->setObjectName(QStringLiteral("zoomInAction"));
    zoomOutAction = AddAction(viewMenu, tr("Zoom Out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    zoomOutAction->setObjectName(QStringLiteral("zoomOutAction"));
    viewMenu->addSeparator();
    showUndrawnAction = AddAction(viewMenu, tr("Show Transparency"), {QKeySequence(Qt::CTRL | Qt::Key_T)});
    showUndrawnAction->setObjectName(QStringLiteral("showUndrawnAction"));
    showUndrawnAction->setCheckable(true);
    // Taken from the panel before connectViewSignals() connects toggled, so setting the starting
    // state sends nothing back.
    showUndrawnAction->setChecked(picturePanel->ShowsUndrawn());
    // The views of a whole folder go in this section, before Full Screen.
    viewMenu->addSeparator();
    viewMenu->addAction(fullScreenAction);
    showZoomChecks();

    playbackMenu = new QMenu(tr("Playback"), this);
    playbackMenu->setObjectName(QStringLiteral("playbackMenu"));
    // Inserted before the same action as View was, so Playback lands between the two.
    mainMenu->insertMenu(optionsAction, playbackMenu);
    stepAction = AddAction(playbackMenu, tr("Next Frame"), {QKeySequence(Qt::Key_Right)});
    stepAction->setObjectName(QStringLiteral("stepAction"));
    playStopAction = AddAction(playbackMenu, tr("Play / Stop"), {QKeySequence(Qt::Key_Space)});
    playStopAction->setObjectName(QStringLiteral("playStopAction"));
    firstFrameAction = AddAction(playbackMenu, tr("First Frame"), {QKeySequence(Qt::Key_Home)});
    firstFrameAction->setObjectName(QStringLiteral("firstFrameAction"));

    convertFolderAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    saveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    exportPngAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    saveLogAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    helpAction->setShortcut(QKeySequence(Qt::Key_F1));
    realSpeedAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));

    // Lists keep Home (Up, Down and End are no shortcuts); Right and Space act on the shown
    // file wherever the focus is, a focused button or check box included.
    KeepKeys(fileList, {Qt::Key_Home});
    KeepKeys(folderList, {Qt::Key_Home});
}

void MainWindow::connectViewSignals() {
    // Qt emits triggered for a user's choice but not for setChecked(), so the ticks set by
    // showZoomChecks() don't come back here as a new zoom.
    connect(zoomGroup, &QActionGroup::triggered, this, [this](QAction* chosen) {
        setZoom(chosen == fitAction ? Zoom{true, 1} : Zoom{false, chosen->data().toInt()});
    });
    wire(zoomInAction, &QAction::triggered, &MainWindow::onZoomIn);
    wire(zoomOutAction, &QAction::triggered, &MainWindow::onZoomOut);
    connect(showUndrawnAction, &QAction::toggled, picturePanel, &PicturePanel::SetShowsUndrawn);
    wire(stepAction, &QAction::triggered, &MainWindow::onStep);
    wire(playStopAction, &QAction::triggered, &MainWindow::onPlayStop);
    wire(firstFrameAction, &QAction::triggered, &MainWindow::onFirstFrame);
    connect(playbackArea_, &PlaybackArea::Resized, this, &MainWindow::onClientResized);
    connect(picturePanel, &PicturePanel::ZoomAsked, this, &MainWindow::zoomAt);
}

// Example: at scale 2, scrolled to (100, 40) with the pointer at (60, 20), the point is (160, 60)
// / 2 = (80, 30). At scale 3 it lies at (240, 90), so the bars go to (180, 70) and it is under the
// pointer again.
void MainWindow::zoomAt(int steps, QPoint at) {
    const QSize size(picturePanel->Picture().Width(), picturePanel->Picture().Height());
    // An empty picture has no point to hold in place.
    if (size.isEmpty()) return;
    // The picture's point under the pointer stays under it.
    const QPointF point = QPointF(picturePanel->ScrollOffset() + at) / picturePanel->Scale();
    // The steps are worked out on a copy, so several notches change the panel once.
    Zoom zoom = picturePanel->CurrentZoom();
    for (int i = 0; i < std::abs(steps); ++i)
        zoom = steps > 0 ? ZoomedIn(zoom, size, picturePanel->size()) : ZoomedOut(zoom, size, picturePanel->size());
    // Comes before the bars are set: the panel's SetZoom() refits their ranges, and a scroll bar
    // clamps its value to the range it has at that moment.
    setZoom(zoom);
    const QPointF scrolled = point * picturePanel->Scale() - QPointF(at);
    picturePanel->horizontalScrollBar()->setValue(static_cast<int>(std::lround(scrolled.x())));
    picturePanel->verticalScrollBar()->setValue(static_cast<int>(std::lround(scrolled.y())));
}

void MainWindow::onClientResized(QSize size) {
    PlaceComponents(*this, size);
    // Until a zoom is chosen, each resize picks it: fit when either side exceeds kClientSize, 1x
    // otherwise, the exact size included. The panel's SetZoom() is called directly, since
    // setZoom() would count as a choice.
    if (!zoomChosen_) {
        const bool larger = size.width() > kClientSize.width() || size.height() > kClientSize.height();
        picturePanel->SetZoom(larger ? Zoom{true, 1} : Zoom{false, 1});
        showZoomChecks();
    }
}

void MainWindow::setZoom(Zoom zoom) {
    zoomChosen_ = true;
    picturePanel->SetZoom(zoom);
    // During playback the panel is hidden and frames are painted on the area beneath, so that part
    // needs a repaint of its own.
    playbackArea_->update(picturePanel->geometry());
    showZoomChecks();
    showStatus();
}

void MainWindow::onZoomIn() {
    Bitmap& picture = picturePanel->Picture();
    setZoom(ZoomedIn(picturePanel->CurrentZoom(), {picture.Width(), picture.Height()}, picturePanel->size()));
}

void MainWindow::onZoomOut() {
    Bitmap& picture = picturePanel->Picture();
    setZoom(ZoomedOut(picturePanel->CurrentZoom(), {picture.Width(), picture.Height()}, picturePanel->size()));
}

// With fit on, no scale is ticked, whatever zoom.scale holds; otherwise the action whose data
// equals the scale is.
void MainWindow::showZoomChecks() {
    const Zoom zoom = picturePanel->CurrentZoom();
    for (QAction* action : zoomGroup->actions())
        action->setChecked(action == fitAction ? zoom.fit : !zoom.fit && action->data().toInt() == zoom.scale);
}

}  // namespace tarnwick
