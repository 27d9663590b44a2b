// The File and Edit menus: opening, recent files, quitting, copying the picture, full screen.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>

#include "ui/checkerboard.h"
#include "ui/main_window.h"
#include "ui/picture_panel.h"
#include "ui/recent_files.h"

namespace tarnwick {

// Builds the File and Edit menus and the full-screen action, connects them, and holds the handlers
// for copying and full screen. The menu bar, the command menu and the settings must exist before
// createFileMenus runs, since it inserts before the one and reads the others through pointers.
void MainWindow::createFileMenus() {
    fileMenu = new QMenu(tr("File"), this);
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    mainMenu->insertMenu(commandMenu->menuAction(), fileMenu);
    openAction = fileMenu->addAction(tr("Open…"));
    openAction->setObjectName(QStringLiteral("openAction"));
    openAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    openDiscAction = fileMenu->addAction(tr("Open Disc Image…"));
    openDiscAction->setObjectName(QStringLiteral("openDiscAction"));
    openDiscAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    recent_ = new RecentFiles(*settings_, this);
    recentMenu = recent_;
    recentMenu->setObjectName(QStringLiteral("recentMenu"));
    fileMenu->addMenu(recent_);
    fileMenu->addSeparator();
    quitAction = fileMenu->addAction(tr("Quit"));
    quitAction->setObjectName(QStringLiteral("quitAction"));
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    editMenu = new QMenu(tr("Edit"), this);
    editMenu->setObjectName(QStringLiteral("editMenu"));
    // Inserted before the command menu but after File was, so the bar reads File, Edit, then the
    // command menu.
    mainMenu->insertMenu(commandMenu->menuAction(), editMenu);
    copyAction = editMenu->addAction(tr("Copy Picture"));
    copyAction->setObjectName(QStringLiteral("copyAction"));
    copyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));

    fullScreenAction = new QAction(tr("Full Screen"), this);
    fullScreenAction->setObjectName(QStringLiteral("fullScreenAction"));
    fullScreenAction->setShortcut(QKeySequence(Qt::Key_F11));
    // Being checkable, the action holds the full-screen state, and each toggle passes the new
    // state to onFullScreen.
    fullScreenAction->setCheckable(true);

    wire(openAction, &QAction::triggered, &MainWindow::onOpen);
    wire(openDiscAction, &QAction::triggered, &MainWindow::onOpenDiscImage);
    connect(recent_, &RecentFiles::Chosen, this, [this](const QString& path) { RunHandler([&] { openPath(path); }); });
    // Quit closes the window as its close button would, so it takes the same path through the
    // close event.
    connect(quitAction, &QAction::triggered, this, &QWidget::close);
    wire(copyAction, &QAction::triggered, &MainWindow::onCopy);
    // Connected directly because wire takes only handlers without arguments, and this one needs
    // the checked state.
    connect(fullScreenAction, &QAction::toggled, this, &MainWindow::onFullScreen);
}

void MainWindow::onCopy() {
    if (!pictureShown_) return;
    // Comes before the panel's picture is read for the clipboard below.
    keepPlayedFrame();
    bool anyUndrawn = false;
    QApplication::clipboard()->setImage(ForDisplay(picturePanel->Picture().View(), true, anyUndrawn));
}

void MainWindow::onFullScreen(bool on) {
    if (on)
        showFullScreen();
    else
        showNormal();
}

}  // namespace tarnwick
