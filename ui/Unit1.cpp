// Construction and layout of the window.

#include "ui/Unit1.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "stream/stream_reader.h"
#include "ui/directory_list_box.h"
#include "ui/drive_combo_box.h"
#include "ui/error_box.h"
#include "ui/file_list_box.h"
#include "ui/form_canvas.h"
#include "ui/log_memo.h"
#include "ui/log_texts.h"
#include "ui/picture_panel.h"
#include "ui/save_file_dialog.h"

namespace tarnwick {

// The file name is appended straight to this text, so the closing blank is what parts the two in
// the title.
const QString captionText = QStringLiteral("Tarnwick 0.0.5 ");
Bitmap offscreenBitmap;
// FileListBox1Change sets this back to 0. Single steps and playback share it: one step and then
// one played frame, both saved, give names ending in _fr_0.bmp and fr1.bmp.
int32_t frameFileCounter = 0;
TForm1* Form1 = nullptr;

namespace {

// The right-hand lists end at 436 + 289 = 725, which leaves a margin of 8; the log and the file
// list end at 553, which leaves 11.
constexpr int kClientWidth = 733;
constexpr int kClientHeight = 564;

QPushButton* MakeButton(QWidget* parent, const QString& caption, QRect place) {
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(place);
    return button;
}

// Widened where the caption would be cut off in this font.
QCheckBox* MakeCheckBox(QWidget* parent, const QString& caption, QRect place) {
    // Only the right edge moves: a caption needing 75 in a place 59 wide adds 16. The max with 0
    // keeps a short caption from shrinking the box.
    auto* box = new QCheckBox(caption, parent);
    box->setGeometry(place.adjusted(0, 0, std::max(0, box->sizeHint().width() - place.width()), 0));
    return box;
}

}  // namespace

// The order matters. The tab order and the connections use the widget pointers, and the
// connections also need the menu's actions, so both builders run first. The stream state is reset
// before the timer starts, because ticks read it.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    QFont font(QStringLiteral("Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    setWindowIcon(QIcon(QStringLiteral(":/icons/tarnwick.png")));

    BuildComponents();
    BuildMenu();
    SetTabOrder();
    ConnectEvents();
    // A main window's size includes its menu bar, so the bar's height is added to leave the canvas
    // its full 564.
    resize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());
    move(247, 110);

    // The panel starts white; the file list's first reading empties it as the window opens.
    Image1->Picture().SetSize(Image1->width(), Image1->height());
    Image1->Picture().Fill(0x00FFFFFF);
    ResetStreamState();
    SetCaption(captionText);
    Button4->setEnabled(false);
    Timer1->start();
}

// Every widget and dialog gets a parent, so Qt deletes them with the window. The start folder is
// read once, so the drive, folder and file lists all begin in the same place.
void TForm1::BuildComponents() {
    canvas_ = new FormCanvas(this);
    setCentralWidget(canvas_);
    const QString startFolder = QDir::currentPath();

    OpenDialog1 = new QFileDialog(this);
    Memo1 = new LogMemo(canvas_);
    Memo1->setGeometry(8, 264, 422, 289);
    Memo1->AppendLines(InitialLogLines());
    Image1 = new PicturePanel(canvas_);
    Image1->setGeometry(8, 8, 320, 240);
    canvas_->SetPanel(Image1);
    FileListBox1 = new FileListBox(startFolder, canvas_);
    FileListBox1->setGeometry(436, 240, 289, 313);
    DriveComboBox1 = new DriveComboBox(MountedDrives(), startFolder, canvas_);
    DriveComboBox1->setGeometry(436, 8, 289, 19);
    // The drive box must exist by now, as its roots are handed to the folder list.
    DirectoryListBox1 = new DirectoryListBox(startFolder, DriveComboBox1->Roots(), canvas_);
    DirectoryListBox1->setGeometry(436, 32, 289, 201);
    SaveDialog1 = new SaveFileDialog(this);
    Button1 = MakeButton(canvas_, QStringLiteral(">"), {363, 8, 41, 25});
    Button2 = MakeButton(canvas_, QStringLiteral("->"), {363, 40, 41, 25});
    Timer1 = new QTimer(this);
    // The stream's delay is counted in these ticks: a delay of 5 shows the next frame on the fifth
    // tick, after about 50 ms.
    Timer1->setInterval(10);
    Button3 = MakeButton(canvas_, QStringLiteral("X"), {363, 72, 41, 25});
    Button4 = MakeButton(canvas_, QStringLiteral("Extract"), {355, 104, 57, 25});
    NoDelay = MakeCheckBox(canvas_, QStringLiteral("NoDelay"), {335, 144, 59, 17});
    Frame2BMP = MakeCheckBox(canvas_, QStringLiteral("Frames to BMP"), {335, 163, 97, 17});
}

void TForm1::BuildMenu() {
    MainMenu1 = menuBar();
    Command1 = MainMenu1->addMenu(QStringLiteral("Command"));
    ConvertCurrentDir1 = Command1->addAction(QStringLiteral("Convert Current Dir"));
    Save1 = Command1->addAction(QStringLiteral("Save"));
    N1 = Command1->addSeparator();
    SaveLog1 = Command1->addAction(QStringLiteral("Save Log"));
    About1 = MainMenu1->addAction(QStringLiteral("Options"));
    Help1 = MainMenu1->addAction(QStringLiteral("Help"));
    About2 = MainMenu1->addAction(QStringLiteral("About"));
}

void TForm1::SetTabOrder() {
    QWidget* const order[] = {Memo1, FileListBox1, DirectoryListBox1, DriveComboBox1, Button1,
                              Button2, Button3, Button4, NoDelay, Frame2BMP};
    // Each call puts one widget right behind another, so linking neighbours from first to last
    // makes the whole chain. Ten widgets need nine links, hence the bound of i + 1.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

// Joins a signal to a handler through RunHandler. The lambda takes no arguments, so whatever the
// signal carries, such as the checked flag of clicked, is dropped and the handler gets the sender
// instead. Naming this window as the context ends the connection when the window goes.
template <typename Sender, typename Signal>
void TForm1::Wire(Sender* sender, Signal signal, void (TForm1::*handler)(QObject*)) {
    connect(sender, signal, this, [this, sender, handler] { RunHandler([&] { (this->*handler)(sender); }); });
}

void TForm1::ConnectEvents() {
    Wire(DriveComboBox1, &DriveComboBox::Changed, &TForm1::DriveComboBox1Change);
    Wire(DirectoryListBox1, &DirectoryListBox::Changed, &TForm1::DirectoryListBox1Change);
    Wire(FileListBox1, &FileListBox::Changed, &TForm1::FileListBox1Change);
    Wire(Button1, &QPushButton::clicked, &TForm1::Button1Click);
    Wire(Button2, &QPushButton::clicked, &TForm1::Button2Click);
    Wire(Button3, &QPushButton::clicked, &TForm1::Button3Click);
    Wire(Button4, &QPushButton::clicked, &TForm1::Button4Click);
    // While an error box is open, ticks wait instead of raising more boxes behind it.
    connect(Timer1, &QTimer::timeout, this, [this] {
        // A tick skipped here is lost, not queued; the delay does not count down meanwhile, and
        // playback goes on from the same point once the box is closed.
        if (!ErrorBoxOpen()) RunHandler([this] { Timer1Timer(Timer1); });
    });
    Wire(Memo1, &LogMemo::DoubleClicked, &TForm1::Memo1DblClick);
    Wire(ConvertCurrentDir1, &QAction::triggered, &TForm1::ConvertCurrentDir1Click);
    Wire(Save1, &QAction::triggered, &TForm1::Save1Click);
    Wire(SaveLog1, &QAction::triggered, &TForm1::SaveLog1Click);
    Wire(Help1, &QAction::triggered, &TForm1::Help1Click);
    Wire(About2, &QAction::triggered, &TForm1::About2Click);
}

// Takes a copy because the replacement edits the text in place. File names reach the caption, so
// the marker can turn up in it.
void TForm1::SetCaption(QString text) {
    // Qt reads a single "[*]" as the modified-marker placeholder; doubled it shows as itself.
    setWindowTitle(text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (filesListed_) return;
    // Show events can come more than once. The flag is set before the reading, so a reading that
    // fails is not repeated by the next one.
    filesListed_ = true;
    RunHandler([this] { FileListBox1->Update(); });
}

}  // namespace tarnwick
