// Construction and layout of the window.

#include "ui/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "ui/device_sound_output.h"
#include "ui/disc_drive.h"
#include "ui/drive_selector.h"
#include "ui/error_box.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"
#include "ui/log_texts.h"
#include "ui/log_view.h"
#include "ui/picture_panel.h"
#include "ui/playback_area.h"
#include "ui/real_speed_player.h"
#include "ui/recent_files.h"
#include "ui/save_file_dialog.h"
#include "ui/seek_slider.h"
#include "ui/thumbnail_grid.h"
#include "ui/timed_sequence.h"
#include "ui/window_layout.h"
#include "tarnwick_version.h"

namespace tarnwick {

QString CaptionText() { return QStringLiteral("Tarnwick " TARNWICK_VERSION " "); }

namespace {

// Clicking a button leaves the focus where it was, so that Space goes on playing and stopping.
QPushButton* MakeButton(QWidget* parent, const QString& caption, QRect place, const QString& tip) {
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(place);
    button->setFocusPolicy(Qt::TabFocus);
    button->setToolTip(tip);
    return button;
}

// Widened where the caption would be cut off in this font.
QCheckBox* MakeCheckBox(QWidget* parent, const QString& caption, QRect place, const QString& tip) {
    auto* box = new QCheckBox(caption, parent);
    box->setGeometry(place.adjusted(0, 0, std::max(0, box->sizeHint().width() - place.width()), 0));
    box->setFocusPolicy(Qt::TabFocus);
    box->setToolTip(tip);
    return box;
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
    player_ = std::make_unique<RealSpeedPlayer>(std::make_unique<DeviceSoundOutput>(),
                                                [this](const QString& line) { logView->AppendLine(line); });
    createComponents();
    createMenus();
    createFileMenus();
    createViewMenus();
    chainTabOrder();
    connectSignals();
    connectViewSignals();
    AddThumbnailGrid(*this);
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusBar()->addWidget(statusLabel, 1);
    resize(kClientSize + QSize(0, mainMenu->sizeHint().height() + statusBar()->sizeHint().height()));
    move(247, 110);

    // The panel starts white; the file list's first reading empties it as the window opens.
    picturePanel->Picture().SetSize(picturePanel->width(), picturePanel->height());
    picturePanel->Picture().Fill(0x00FFFFFF);
    setCaption(CaptionText());
    extractButton->setEnabled(false);
}

MainWindow::~MainWindow() = default;

void MainWindow::createComponents() {
    playbackArea_ = new PlaybackArea(this);
    setCentralWidget(playbackArea_);
    playbackArea_->setMinimumSize(kClientSize);
    const QString startFolder = QDir::currentPath();

    logView = new LogView(playbackArea_);
    logView->setObjectName(QStringLiteral("logView"));
    logView->setGeometry(8, 264, 422, 289);
    logView->AppendLines(InitialLogLines());
    picturePanel = new PicturePanel(playbackArea_);
    picturePanel->setObjectName(QStringLiteral("picturePanel"));
    picturePanel->setGeometry(8, 8, 320, 240);
    playbackArea_->SetPanel(picturePanel);
    fileList = new FileList(startFolder, *disc_, playbackArea_);
    fileList->setObjectName(QStringLiteral("fileList"));
    fileList->setGeometry(436, 240, 289, 313);
    driveSelector = new DriveSelector(MountedDrives(), startFolder, playbackArea_);
    driveSelector->setObjectName(QStringLiteral("driveSelector"));
    driveSelector->setGeometry(436, 8, 289, 19);
    folderList = new FolderList(startFolder, driveSelector->Roots(), *disc_, playbackArea_);
    folderList->setObjectName(QStringLiteral("folderList"));
    folderList->setGeometry(436, 32, 289, 201);
    saveLogDialog = new SaveFileDialog(this);
    saveLogDialog->setObjectName(QStringLiteral("saveLogDialog"));
    stepButton = MakeButton(playbackArea_, tr(">"), {363, 8, 41, 25}, tr("Next frame (Right)"));
    playButton = MakeButton(playbackArea_, tr("->"), {363, 40, 41, 25}, tr("Play (Space)"));
    playbackTimer = new QTimer(this);
    playbackTimer->setInterval(10);
    stopButton = MakeButton(playbackArea_, tr("X"), {363, 72, 41, 25}, tr("Stop (Space)"));
    extractButton = MakeButton(playbackArea_, tr("Extract"), {355, 104, 57, 25},
                               tr("Extract the selected BIG archive into a folder beside it"));
    extractButton->setObjectName(QStringLiteral("extractButton"));
    noDelayCheck = MakeCheckBox(playbackArea_, tr("NoDelay"), {335, 144, 59, 17},
                                tr("Play one frame every 10 ms, without waiting and without sound"));
    framesToBmpCheck = MakeCheckBox(playbackArea_, tr("Frames to BMP"), {335, 163, 97, 17},
                                    tr("Write every frame shown as a numbered BMP file beside the file"));
    seekSlider = new SeekSlider(playbackArea_);
    seekSlider->setGeometry(8, 249, 320, 14);
    // In the free room under the check boxes, so that every other part stays where it stood.
    channelSelector = new QComboBox(playbackArea_);
    channelSelector->setGeometry(335, 188, 95, 22);
    channelSelector->hide();
}

void MainWindow::createMenus() {
    mainMenu = menuBar();
    commandMenu = mainMenu->addMenu(tr("Command"));
    commandMenu->setObjectName(QStringLiteral("commandMenu"));
    convertFolderAction = commandMenu->addAction(tr("Convert Current Dir"));
    convertFolderAction->setObjectName(QStringLiteral("convertFolderAction"));
    saveAction = commandMenu->addAction(tr("Save"));
    saveAction->setObjectName(QStringLiteral("saveAction"));
    exportPngAction = commandMenu->addAction(tr("Export as PNG"));
    exportPngAction->setObjectName(QStringLiteral("exportPngAction"));
    commandMenu->addSeparator();
    saveLogAction = commandMenu->addAction(tr("Save Log"));
    saveLogAction->setObjectName(QStringLiteral("saveLogAction"));
    optionsMenu = mainMenu->addMenu(tr("Options"));
    optionsMenu->setObjectName(QStringLiteral("optionsMenu"));
    optionsAction = optionsMenu->menuAction();
    realSpeedAction = optionsMenu->addAction(tr("Real speed with sound"));
    realSpeedAction->setCheckable(true);
    // Films play at their speed with their sound unless the user chose otherwise.
    realSpeedAction->setChecked(settings_->value(QStringLiteral("playback/realSpeed"), true).toBool());
    helpAction = mainMenu->addAction(tr("Help"));
    helpAction->setObjectName(QStringLiteral("helpAction"));
    aboutAction = mainMenu->addAction(tr("About"));
    aboutAction->setObjectName(QStringLiteral("aboutAction"));
}

void MainWindow::chainTabOrder() {
    QWidget* const order[] = {logView, fileList, folderList, driveSelector, stepButton,
                              playButton, stopButton, extractButton, noDelayCheck, framesToBmpCheck,
                              channelSelector};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void MainWindow::connectSignals() {
    wire(driveSelector, &DriveSelector::Changed, &MainWindow::onDriveChanged);
    wire(folderList, &FolderList::Changed, &MainWindow::onFolderChanged);
    wire(fileList, &FileList::Changed, &MainWindow::onFileSelected);
    wire(fileList, &QListWidget::itemActivated, &MainWindow::onFileActivated);
    wire(stepButton, &QPushButton::clicked, &MainWindow::onStep);
    wire(playButton, &QPushButton::clicked, &MainWindow::onPlay);
    wire(stopButton, &QPushButton::clicked, &MainWindow::onStop);
    wire(extractButton, &QPushButton::clicked, &MainWindow::onExtract);
    wire(channelSelector, &QComboBox::currentIndexChanged, &MainWindow::onChannelChosen);
    // While an error box is open, ticks wait instead of raising more boxes behind it.
    connect(playbackTimer, &QTimer::timeout, this, [this] {
        if (!ErrorBoxOpen()) RunHandler([this] { onTick(); });
    });
    wire(logView, &LogView::DoubleClicked, &MainWindow::onLogDoubleClicked);
    wire(convertFolderAction, &QAction::triggered, &MainWindow::onConvertFolder);
    wire(saveAction, &QAction::triggered, &MainWindow::onSave);
    wire(exportPngAction, &QAction::triggered, &MainWindow::onExportPng);
    wire(saveLogAction, &QAction::triggered, &MainWindow::onSaveLog);
    wire(helpAction, &QAction::triggered, &MainWindow::onHelp);
    wire(aboutAction, &QAction::triggered, &MainWindow::onAbout);
    connect(realSpeedAction, &QAction::toggled, this, &MainWindow::saveRealSpeed);
    connect(seekSlider, &SeekSlider::Sought, this, [this](int position) { RunHandler([&] { onSeek(position); }); });
}

void MainWindow::saveRealSpeed(bool on) { settings_->setValue(QStringLiteral("playback/realSpeed"), on); }

void MainWindow::setCaption(QString text) {
    // Qt reads a single "[*]" as the modified-marker placeholder; doubled it shows as itself.
    setWindowTitle(text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (filesListed_) return;
    filesListed_ = true;
    RunHandler([this] {
        fileList->Update();
        if (!pendingPath_.isEmpty()) selectPath(std::exchange(pendingPath_, QString()));
    });
    // The keys of the file list and of playback work at once.
    fileList->setFocus();
}

}  // namespace tarnwick
