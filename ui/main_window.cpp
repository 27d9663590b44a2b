// Construction and layout of the window.

#include "ui/main_window.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QStatusBar>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <utility>

#include "ui/background_job.h"
#include "ui/beside_panel.h"
#include "ui/key_table.h"
#include "ui/keys_kept.h"
#include "ui/playback_controller.h"
#include "ui/real_speed_player.h"
#include "ui/seek_slider.h"
#include "ui/disc_drive.h"
#include "ui/error_box.h"
#include "ui/export_commands.h"
#include "ui/file_browser.h"
#include "ui/file_playback.h"
#include "ui/file_list.h"
#include "ui/log_panel.h"
#include "ui/menu_entry.h"
#include "ui/picture_panel.h"
#include "ui/picture_show.h"
#include "ui/picture_view.h"
#include "ui/properties_panel.h"
#include "ui/playback_area.h"
#include "ui/thumbnail_grid.h"
#include "ui/window_layout.h"
#include "tarnwick_version.h"

namespace tarnwick {

// The version macro must be a string literal to be joined here. The text is both the window's
// title and the end of the About header in the log.
QString CaptionText() { return QStringLiteral("Tarnwick " TARNWICK_VERSION " "); }

namespace {

// The names under which values are kept between runs: after a rename the stored value is no longer
// found and the default applies.
const QString kGeometryKey = QStringLiteral("window/geometry");
// Where the docks stand and whether they are open.
const QString kStateKey = QStringLiteral("window/state");
const QString kSlideSecondsKey = QStringLiteral("view/slideSeconds");

// The object name is separate from the title, which changes with the language, so code can find
// the menu by a fixed name.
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

    // Comes before createComponents(), whose browser and playback take references to it. QSettings
    // finds its store by the application's and organization's names, which must be set before the
    // window is built.
    settings_ = std::make_unique<QSettings>();
    disc_ = std::make_shared<DiscDrive>();
    setAcceptDrops(true);
    // The parts come first, because the menus and the tab order use them. The signals are
    // connected before the size is set below, so that a resize already lays the parts out.
    createComponents();
    createMenus();
    chainTabOrder();
    connectSignals();
    // The first run opens at the classic size and place; later ones where the last was left.
    if (!restoreGeometry(settings_->value(kGeometryKey).toByteArray())) {
        // The menu bar and the status bar take their height from the window, so it is added to
        // leave the central area its full kClientSize.
        resize(kClientSize + QSize(0, menuBar()->sizeHint().height() + statusBar()->sizeHint().height()));
        move(247, 110);
    }
    // Can place just those docks that exist, so it must follow createComponents(). A saved state
    // that had the properties panel open overrides the hide() there; on the first run the empty
    // value changes nothing.
    restoreState(settings_->value(kStateKey).toByteArray());

    // The panel starts white; the file list's first reading empties it as the window opens.
    picturePanel_->Picture().SetSize(picturePanel_->width(), picturePanel_->height());
    picturePanel_->Picture().Fill(0x00FFFFFF);
    setCaption(CaptionText());
    extractButton_->setEnabled(false);
}

MainWindow::~MainWindow() {
    // Goes first, while the other parts still stand: the members, settings_ and disc_ among them,
    // are destroyed when this body ends, and the remaining child widgets after that.
    delete jobs_;
    settings_->setValue(kGeometryKey, saveGeometry());
    settings_->setValue(kStateKey, saveState());
}

// The order matters: the parts take references to ones made before them. exports_ needs browser_,
// log_ and jobs_, and playback_ needs exports_, so a part moved up would bind to a pointer not yet
// set.
void MainWindow::createComponents() {
    playbackArea_ = new PlaybackArea(this);
    setCentralWidget(playbackArea_);
    playbackArea_->setMinimumSize(kClientSize);

    log_ = new LogPanel(playbackArea_, this);
    view_ = new PictureView(playbackArea_, statusBar(), this);
    // Points at the panel that view_ gives out, as a shorthand; this window does not delete it
    // through this pointer.
    picturePanel_ = &view_->Panel();
    browser_ = new FileBrowser(*disc_, *settings_, playbackArea_, this);
    jobs_ = new BackgroundJob(*statusBar(), this);
    exports_ = new ExportCommands(*disc_, *browser_, *log_, *jobs_, this);
    const WindowLayout layout = LayoutFor(kClientSize);
    log_->Place(layout.log);
    view_->Place(layout.panel, kClientSize);
    browser_->Place(layout);
    playback_ = new FilePlayback(*playbackArea_, *view_, *browser_, *exports_, *log_, *settings_, this);
    // No shift yet, since the buttons stand where they were made; onClientResized() passes the
    // distance later.
    playback_->Place(layout.slider, {});
    // Looked up by object name, and findChild() gives null when none matches, so the name here
    // must equal the slider's.
    seekSlider_ = playbackArea_->findChild<SeekSlider*>(QStringLiteral("seekSlider"));
    seekSlider_->setToolTip(tr("The frame shown, or where a sound plays; drag it to show another"));
    // The file list keeps Home and End while nothing plays; a check box keeps Space to tick it.
    KeepKeys(&browser_->Files(), {Qt::Key_Home, Qt::Key_End}, [this] { return !playing(); });
    // The cast is null for a widget that is not a check box, so Space stays a shortcut there. With
    // no condition given, a box keeps the key even during playback.
    for (QWidget* below : playback_->BoxesBelow())
        if (qobject_cast<QCheckBox*>(below)) KeepKeys(below, {Qt::Key_Space});
    properties_ = new PropertiesPanel(*disc_, this);
    addDockWidget(Qt::RightDockWidgetArea, properties_);
    properties_->hide();
    // Given as a function, so the view is asked for at the time of use and not fixed now.
    show_ = std::make_unique<PictureShow>([this] { return picturePanel_->Picture().View(); });
    connect(show_.get(), &PictureShow::Step, this, [this](int by) { RunHandler([&] { stepShow(by); }); });
    extractButton_ = MakeButton(playbackArea_, "extractButton", tr("Extract"), {355, 104, 57, 25},
                                tr("Extract the selected BIG archive into a folder beside it"));
}

// Takes entries from browser_, view_, playback_, properties_ and show_, so createComponents() must
// have run. The menus stand on the bar in the order they are added here.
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
    // Save() throws when the file cannot be written, and an exception must not leave a slot into
    // Qt's event loop, so the call runs inside RunHandler. It belongs to the log and not to this
    // window, hence the lambda.
    connect(saveLog, &QAction::triggered, this, [this] { RunHandler([this] { log_->Save(); }); });
    createViewMenus(bar);
    QMenu* options = AddMenu(bar, tr("Options"), "optionsMenu");
    playback_->AddOptionEntries(*options);
    QMenu* helpMenu = AddMenu(bar, tr("Help"), "helpMenu");
    QAction* help = AddAction(*helpMenu, tr("Help"), QKeySequence(Qt::Key_F1), "helpAction");
    connect(help, &QAction::triggered, log_, &LogPanel::ShowHelp);
    QAction* keys = AddAction(*helpMenu, tr("Keyboard Shortcuts"), QKeySequence(Qt::SHIFT | Qt::Key_F1), "keyTableAction");
    // The lines are made at each use, so they show the keys as set at that moment.
    connect(keys, &QAction::triggered, this, [this] { log_->ShowLines(KeyTableLines(*menuBar())); });
    // Sits on the bar itself as an action, with no menu to open.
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
    // The tick drives the window: toggled passes the new state on to onFullScreen(). When the show
    // reports Left, clearing the tick takes the same path, so both stay in step. Clearing one
    // already clear emits nothing, so this cannot go round in a loop.
    connect(fullScreen, &QAction::toggled, this, &MainWindow::onFullScreen);
    connect(show_.get(), &PictureShow::Left, fullScreen, [fullScreen] { fullScreen->setChecked(false); });
    addSlideIntervals(*view->addMenu(tr("Slide Show Interval")));
    view->addSeparator();
    // The dock's own action, whose tick follows the panel even when it is closed by its title bar.
    QAction* properties = properties_->toggleViewAction();
    properties->setText(tr("Properties"));
    properties->setObjectName(QStringLiteral("propertiesAction"));
    properties->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    view->addAction(properties);
    // The place is passed as a function because it depends on the area's size at the time; the
    // second function lets the grid stop playback.
    AddThumbnailGrid(*view, *playbackArea_, browser_->Files(), disc_, [this] { return thumbnailPlace(); },
                     [this] { playback_->Stop(); });

    QMenu* playback = AddMenu(bar, tr("Playback"), "playbackMenu");
    playback_->AddPlaybackEntries(*playback);
    wire(AddAction(*playback, tr("Previous Frame"), QKeySequence(Qt::Key_Left), "previousFrameAction"), &QAction::triggered,
         &MainWindow::onPreviousFrame);
    // End also belongs to the file list: while that has the focus and nothing plays, KeepKeys() in
    // createComponents() gives it the key ahead of this entry.
    wire(AddAction(*playback, tr("Last Frame"), QKeySequence(Qt::Key_End), "lastFrameAction"), &QAction::triggered,
         &MainWindow::onLastFrame);
}

void MainWindow::addSlideIntervals(QMenu& menu) {
    menu.setObjectName(QStringLiteral("slideIntervalMenu"));
    // A QActionGroup is exclusive by default, so ticking one interval clears the one before.
    auto* group = new QActionGroup(&menu);
    // Set before the loop, which compares each entry with Interval() to place the tick. With
    // nothing stored the value is 0, which is "By Hand".
    show_->SetInterval(settings_->value(kSlideSecondsKey, 0).toInt());
    for (const int seconds : {0, 3, 5, 10}) {
        QAction* entry = menu.addAction(seconds == 0 ? tr("By Hand") : tr("Every %n Seconds", nullptr, seconds));
        entry->setObjectName(QStringLiteral("slideEvery%1Action").arg(seconds));
        entry->setCheckable(true);
        entry->setChecked(seconds == show_->Interval());
        group->addAction(entry);
        // Connected to triggered, which comes from the user's choice. toggled would also fire for
        // the entry that loses its tick, and its old seconds could be stored.
        connect(entry, &QAction::triggered, this, [this, seconds] {
            show_->SetInterval(seconds);
            settings_->setValue(kSlideSecondsKey, seconds);
        });
    }
}

// Needs every widget in the list to exist. Tab goes from the log to the lists, then through the
// buttons, Extract and the boxes below.
void MainWindow::chainTabOrder() {
    QList<QWidget*> order{log_->FocusWidget()};
    order << browser_->TabOrder();
    order << playback_->ButtonsAbove() << extractButton_ << playback_->BoxesBelow();
    // setTabOrder() links one pair at a time, so A, B, C takes the calls (A, B) and (B, C).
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

// Playback runs through either of two objects, the controller or the real-speed player, so both
// are asked. The file list's hold on Home and End depends on this.
bool MainWindow::playing() const { return playback_->Controller().Playing() || playback_->Player().Running(); }

void MainWindow::onClientResized(QSize size) {
    const WindowLayout layout = LayoutFor(size);
    view_->Place(layout.panel, size);
    log_->Place(layout.log);
    browser_->Place(layout);
    // The buttons are moved by a distance, not put at a computed place: exchange() stores the new
    // edge and returns the old, so an edge going from 300 to 420 gives a shift of 120. It must run
    // once per resize, as a second call would give 0; the Extract button therefore shares `moved`.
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
    // This QRect form takes both corners as inside. With the folder list starting at x = 400 the
    // right edge is 398, which leaves one column free.
    return QRect(layout.panel.topLeft(), QPoint(layout.folders.left() - 2, layout.log.bottom()));
}

void MainWindow::setCaption(QString text) {
    // Qt reads a single "[*]" as the modified-marker placeholder; doubled it shows as itself.
    setWindowTitle(text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window gets this event each time it is shown again, so the first listing is guarded.
    if (browser_->Listed()) return;
    // Reading the disk can fail, so it runs inside RunHandler like the commands.
    RunHandler([this] { browser_->ListFirstTime(); });
    // The keys of the file list and of playback work at once.
    browser_->Files().setFocus();
}

}  // namespace tarnwick
