#pragma once
// The program's one window and the state it shares with playback.

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <optional>

#include "archive/big_listing.h"
#include "core/picture.h"
#include "stream/film_stream.h"
#include "ui/bitmap.h"

class QAction;
class QCheckBox;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

namespace tarnwick {

class FolderList;
class DriveSelector;
class FileList;
class PlaybackArea;
class LogView;
class PicturePanel;
class SaveFileDialog;

// The caption's prefix, blank included.
extern const QString captionText;
// Where playback puts each frame before it reaches the screen.
extern Bitmap offscreenBitmap;
// The number in the next frame file's name.
extern int32_t frameFileCounter;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    LogView* logView;
    PicturePanel* picturePanel;
    FileList* fileList;
    FolderList* folderList;
    DriveSelector* driveSelector;
    QMenuBar* mainMenu;
    QMenu* commandMenu;
    QAction* convertFolderAction;
    QAction* saveAction;
    QAction* saveLogAction;
    QAction* optionsAction;
    QAction* helpAction;
    QAction* aboutAction;
    SaveFileDialog* saveLogDialog;
    QPushButton* stepButton;
    QPushButton* playButton;
    QPushButton* stopButton;
    QPushButton* extractButton;
    QTimer* playbackTimer;
    QCheckBox* noDelayCheck;
    QCheckBox* framesToBmpCheck;

    // Browsing and display.
    void onDriveChanged();
    void onFolderChanged();
    void onFileSelected();
    // 0 when `path` loaded and is shown, 1 when nothing loaded.
    int showResourceFile(const QString& path);
    // What the window shows: the loaded picture, or the open stream's current frame;
    // nothing after a failed load.
    const Picture* shownPicture() const;
    // The stream the last load opened, if it was one.
    FilmStream* openStream() { return stream_ ? &*stream_ : nullptr; }

    // BMP export.
    void onSave();
    void onConvertFolder();

    // Playback.
    void onStep();
    void onPlay();
    void onStop();
    void onTick();

    void onExtract();

    // Log panel.
    void onSaveLog();
    void onLogDoubleClicked();
    void onHelp();
    void onAbout();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createComponents();
    void createMenus();
    void chainTabOrder();
    void connectSignals();
    void setCaption(QString text);
    template <typename Sender, typename Signal>
    void wire(Sender* sender, Signal signal, void (MainWindow::*handler)());

    PlaybackArea* playbackArea_;
    // What the last load gave: a picture, or an open stream that holds its own.
    Picture picture_;
    std::optional<FilmStream> stream_;
    bool filesListed_ = false;
    // Whether the panel holds a loaded picture; a failed load leaves nothing to save.
    bool pictureShown_ = false;
    // The listing of the selected file when it is a BIG archive; Extract copies it.
    std::optional<BigListing> archive_;
};

}  // namespace tarnwick
