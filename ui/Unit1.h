#pragma once
// The program's one window and the state it shares with playback.

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <optional>

#include "archive/big_listing.h"
#include "ui/bitmap.h"

class QAction;
class QCheckBox;
class QFileDialog;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

namespace tarnwick {

class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class FormCanvas;
class LogMemo;
class PicturePanel;
class SaveFileDialog;

// The caption's prefix, blank included.
extern const QString captionText;
// Where playback puts each frame before it reaches the screen.
extern Bitmap offscreenBitmap;
// The number in the next frame file's name.
extern int32_t frameFileCounter;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    QFileDialog* OpenDialog1;
    LogMemo* Memo1;
    PicturePanel* Image1;
    FileListBox* FileListBox1;
    DirectoryListBox* DirectoryListBox1;
    DriveComboBox* DriveComboBox1;
    QMenuBar* MainMenu1;
    QMenu* Command1;
    QAction* About1;
    QAction* ConvertCurrentDir1;
    QAction* About2;
    QAction* SaveLog1;
    SaveFileDialog* SaveDialog1;
    QAction* N1;
    QAction* Save1;
    QAction* Help1;
    QPushButton* Button1;
    QPushButton* Button2;
    QTimer* Timer1;
    QPushButton* Button3;
    QPushButton* Button4;
    QCheckBox* NoDelay;
    QCheckBox* Frame2BMP;

    // Browsing and display.
    void DriveComboBox1Change(QObject* Sender);
    void DirectoryListBox1Change(QObject* Sender);
    void FileListBox1Change(QObject* Sender);
    // 0 when `path` loaded and is shown, 1 when nothing loaded.
    int ShowResourceFile(const QString& path);

    // BMP export.
    void Save1Click(QObject* Sender);
    void ConvertCurrentDir1Click(QObject* Sender);

    // Playback.
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Button3Click(QObject* Sender);
    void Timer1Timer(QObject* Sender);

    // Archive extraction.
    void Button4Click(QObject* Sender);

    // Log panel.
    void SaveLog1Click(QObject* Sender);
    void Memo1DblClick(QObject* Sender);
    void Help1Click(QObject* Sender);
    void About2Click(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildComponents();
    void BuildMenu();
    void SetTabOrder();
    void ConnectEvents();
    void SetCaption(QString text);
    template <typename Sender, typename Signal>
    void Wire(Sender* sender, Signal signal, void (TForm1::*handler)(QObject*));

    FormCanvas* canvas_;
    bool filesListed_ = false;
    // Whether the panel holds a loaded picture; a failed load leaves nothing to save.
    bool pictureShown_ = false;
    // The listing of the selected file when it is a BIG archive; Extract copies it.
    std::optional<BigListing> archive_;
};

extern TForm1* Form1;

}  // namespace tarnwick
