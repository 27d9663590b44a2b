// Construction and layout of the window.

#include "ui/main_window.h"

#include <QStatusBar>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <utility>

#include "ui/beside_panel.h"
#include "ui/disc_drive.h"
#include "ui/error_box.h"
#include "ui/export_commands.h"
#include "ui/file_browser.h"
#include "ui/file_playback.h"
#include "ui/file_list.h"
#include "ui/log_panel.h"
#include "ui/menu_entry.h"
#include "ui/picture_panel.h"
#include "ui/picture_view.h"
#include "ui/playback_area.h"
#include "ui/thumbnail_grid.h"
#include "ui/window_layout.h"
#include "tarnwick_version.h"

namespace tarnwick {

QString CaptionText() { return QStringLiteral("Tarnwick " TARNWICK_VERSION " "); }

namespace {

QMenu* AddMenu(QMenuBar& bar, const QString& title, const char* name) {
    QMenu* menu = bar.addMenu(title);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

QAction* AddAction(QMenu& menu, const QString& text, const QKeySequence& keys, const char* name) {
    return AddMenuEntry(menu, text, {keys}, QString::fromLatin1(name));
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    QFont font(QStringLiteral("Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    setWindowIcon(QIcon(QStringLiteral(":/icons/tarnwick.png")));

    settings_ = std::make_unique<QSettings>();
    disc_ = std::make_shared<DiscDrive>();
    setAcceptDrops(true);
    createComponents();
    createMenus();
    chainTabOrder();
    connectSignals();
    resize(kClientSize + QSize(0, menuBar()->sizeHint().height() + statusBar()->sizeHint().height()));
    move(247, 110);

    // The panel starts white; the file list's first reading empties it as the window opens.
    picturePanel_->Picture().SetSize(picturePanel_->width(), picturePanel_->height());
    picturePanel_->Picture().Fill(0x00FFFFFF);
    setCaption(CaptionText());
    extractButton_->setEnabled(false);
}

MainWindow::~MainWindow() = default;

void MainWindow::createComponents() {
    playbackArea_ = new PlaybackArea(this);
    setCentralWidget(playbackArea_);
    playbackArea_->setMinimumSize(kClientSize);

    log_ = new LogPanel(playbackArea_, this);
    view_ = new PictureView(playbackArea_, statusBar(), this);
    picturePanel_ = &view_->Panel();
    browser_ = new FileBrowser(*disc_, *settings_, playbackArea_, this);
    exports_ = new ExportCommands(*disc_, *browser_, *log_, this);
    const WindowLayout layout = LayoutFor(kClientSize);
    log_->Place(layout.log);
    view_->Place(layout.panel, kClientSize);
    browser_->Place(layout);
    playback_ = new FilePlayback(*playbackArea_, *view_, *browser_, *exports_, *log_, *settings_, this);
    playback_->Place(layout.slider, {});
    extractButton_ = MakeButton(playbackArea_, "extractButton", tr("Extract"), {355, 104, 57, 25},
                                tr("Extract the selected BIG archive into a folder beside it"));
}

void MainWindow::createMenus() {
    QMenuBar& bar = *menuBar();
    createFileMenus(bar);
    QMenu* commands = AddMenu(bar, tr("Command"), "commandMenu");
    wire(AddAction(*commands, tr("Convert Current Dir"), QKeySequence(Qt::CTRL | Qt::Key_B), "convertFolderAction"),
         &QAction::triggered, &MainWindow::onConvertFolder);
    wire(AddAction(*commands, tr("Save"), QKeySequence(Qt::CTRL | Qt::Key_S), "saveAction"), &QAction::triggered,
         &MainWindow::onSave);
    wire(AddAction(*commands, tr("Export as PNG"), QKeySequence(Qt::CTRL | Qt::Key_E), "exportPngAction"),
         &QAction::triggered, &MainWindow::onExportPng);
    commands->addSeparator();
    QAction* saveLog = AddAction(*commands, tr("Save Log"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), "saveLogAction");
    connect(saveLog, &QAction::triggered, this, [this] { RunHandler([this] { log_->Save(); }); });
    createViewMenus(bar);
    QMenu* options = AddMenu(bar, tr("Options"), "optionsMenu");
    playback_->AddOptionEntries(*options);
    QAction* help = bar.addAction(tr("Help"));
    help->setObjectName(QStringLiteral("helpAction"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, log_, &LogPanel::ShowHelp);
    QAction* about = bar.addAction(tr("About"));
    about->setObjectName(QStringLiteral("aboutAction"));
    connect(about, &QAction::triggered, log_, &LogPanel::ShowAbout);
}

void MainWindow::createFileMenus(QMenuBar& bar) {
    QMenu* file = AddMenu(bar, tr("File"), "fileMenu");
    wire(AddAction(*file, tr("Open…"), QKeySequence(Qt::CTRL | Qt::Key_O), "openAction"), &QAction::triggered,
         &MainWindow::onOpen);
    wire(AddAction(*file, tr("Open Disc Image…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), "openDiscAction"),
         &QAction::triggered, &MainWindow::onOpenDiscImage);
    file->addMenu(browser_->RecentMenu());
    file->addSeparator();
    QAction* quit = AddAction(*file, tr("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), "quitAction");
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = AddMenu(bar, tr("Edit"), "editMenu");
    wire(AddAction(*edit, tr("Copy Picture"), QKeySequence(Qt::CTRL | Qt::Key_C), "copyAction"), &QAction::triggered,
         &MainWindow::onCopy);
}

void MainWindow::createViewMenus(QMenuBar& bar) {
    QMenu* view = AddMenu(bar, tr("View"), "viewMenu");
    view_->AddViewActions(*view);
    // The views of a whole folder go in this section, before Full Screen.
    view->addSeparator();
    QAction* fullScreen = AddAction(*view, tr("Full Screen"), QKeySequence(Qt::Key_F11), "fullScreenAction");
    fullScreen->setCheckable(true);
    connect(fullScreen, &QAction::toggled, this, &MainWindow::onFullScreen);
    view->addSeparator();
    AddThumbnailGrid(*view, *playbackArea_, browser_->Files(), disc_, [this] { return thumbnailPlace(); },
                     [this] { playback_->Stop(); });

    playback_->AddPlaybackEntries(*AddMenu(bar, tr("Playback"), "playbackMenu"));
}

void MainWindow::chainTabOrder() {
    QList<QWidget*> order{log_->FocusWidget()};
    order << browser_->TabOrder();
    order << playback_->ButtonsAbove() << extractButton_ << playback_->BoxesBelow();
    for (qsizetype i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

void MainWindow::connectSignals() {
    wire(browser_, &FileBrowser::FileChanged, &MainWindow::onFileSelected);
    wire(extractButton_, &QPushButton::clicked, &MainWindow::onExtract);
    connect(playback_, &FilePlayback::StatusChanged, this, &MainWindow::showStatus);
    connect(playback_, &FilePlayback::FramesCounted, this, &MainWindow::onFramesCounted);
    connect(playback_, &FilePlayback::ChannelShown, this, &MainWindow::onChannelShown);
    connect(view_, &PictureView::ZoomChosen, this, &MainWindow::showStatus);
    connect(playbackArea_, &PlaybackArea::Resized, this, &MainWindow::onClientResized);
}

void MainWindow::onClientResized(QSize size) {
    const WindowLayout layout = LayoutFor(size);
    view_->Place(layout.panel, size);
    log_->Place(layout.log);
    browser_->Place(layout);
    const QPoint moved(layout.besidePanel - std::exchange(besidePanel_, layout.besidePanel), 0);
    playback_->Place(layout.slider, moved);
    extractButton_->move(extractButton_->pos() + moved);
    // A fitted picture's zoom follows the panel's size.
    showStatus();
}

QRect MainWindow::thumbnailPlace() const {
    // Everything left of the lists, down to the log's bottom: the check boxes' captions reach
    // past the log's right edge.
    const WindowLayout layout = LayoutFor(playbackArea_->size());
    return QRect(layout.panel.topLeft(), QPoint(layout.folders.left() - 2, layout.log.bottom()));
}

void MainWindow::setCaption(QString text) {
    // Qt reads a single "[*]" as the modified-marker placeholder; doubled it shows as itself.
    setWindowTitle(text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (browser_->Listed()) return;
    RunHandler([this] { browser_->ListFirstTime(); });
    // The keys of the file list and of playback work at once.
    browser_->Files().setFocus();
}

}  // namespace tarnwick
