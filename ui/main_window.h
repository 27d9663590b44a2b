#pragma once
// The program's one window: it composes browsing (FileBrowser), the picture shown and its view
// (PictureView), playback (FilePlayback), the commands that write files (ExportCommands) and
// the log (LogPanel), and hands the loaded file between them.

#include <QMainWindow>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "archive/big_listing.h"
#include "core/byte_source.h"
#include "core/picture.h"
#include "load/loader.h"
#include "ui/error_box.h"
#include "ui/status_text.h"

class QMenu;
class QMenuBar;
class QPushButton;
class QSettings;

namespace tarnwick {

class BackgroundJob;
class DiscDrive;
class ExportCommands;
class FileBrowser;
class FilePlayback;
class LogPanel;
class PictureView;
class PlaybackArea;
class PicturePanel;
class PictureShow;
class PropertiesPanel;
class SeekSlider;

// The caption's prefix, blank included.
QString CaptionText();

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the window shows: the loaded picture, or the open stream's current frame;
    // nothing after a failed load.
    const Picture* shownPicture() const;

    // Opens the folder of `path` and selects the file, or just the folder; a disc image, or
    // a place in one, opens as a drive. Applied once the window has listed its first folder.
    void openPath(const QString& path);
    // Where the listed folders and files come from: the disc image shown, if one is.
    const DiscDrive& Disc() const { return *disc_; }
    // Asks for the file to open ("" for cancel); tests put their answer here.
    std::function<QString()> openDialog;

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createComponents();
    void createMenus();
    void createFileMenus(QMenuBar& bar);
    void createViewMenus(QMenuBar& bar);
    void onClientResized(QSize size);
    // Thumbnails stand where the panel, the buttons and the log stand.
    QRect thumbnailPlace() const;
    void onFileSelected();
    // Whether the picture at `path` loaded and is shown.
    bool showResourceFile(const QString& path);
    // Whether the file opened as `source` loaded through `load` and is shown; a failed open
    // is told as its refusal.
    using Loader = Result<LoadedFile> (*)(std::shared_ptr<ByteSource>);
    bool showResource(const Result<std::shared_ptr<ByteSource>>& source, Loader load);
    void showStatus();
    // Shows the selected file opened as `source` (none when no file is selected): its
    // picture, its sound, or why it shows nothing.
    void showSelected(const std::optional<Result<std::shared_ptr<ByteSource>>>& source);
    // A disc image listed among the files: its volume, and that Enter opens it.
    void showDiscImage(const QString& path);
    // The frames shown were counted after their first was painted.
    void onFramesCounted(int32_t frameCount, bool withSound);
    // Another channel of a streamed animation is shown.
    void onChannelShown(QSize size, int32_t frameCount, const QString& label);
    void chainTabOrder();
    void connectSignals();
    void setCaption(QString text);
    template <typename Sender, typename Signal>
    void wire(Sender* sender, Signal signal, void (MainWindow::*handler)()) {
        connect(sender, signal, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    }

    // The commands' handlers: each hands the shown file or picture to the part that acts.
    void onSave();
    void onExportPng();
    void onConvertFolder();
    void onExtract();
    void onOpen();
    void onOpenDiscImage();
    void onCopy();
    void onFullScreen(bool on);
    // The View menu's choice of how often the full-screen show steps on by itself.
    void addSlideIntervals(QMenu& menu);
    // The full-screen show moves `by` files on, past files that show no picture.
    void stepShow(int by);
    // Left and End: the frame before, the last frame, of a file with frames.
    void onPreviousFrame();
    void onLastFrame();
    void showFrame(int frame);
    bool playing() const;

    // Shared with the thumbnails' threads, which open files through it.
    std::shared_ptr<DiscDrive> disc_;
    std::unique_ptr<QSettings> settings_;
    PlaybackArea* playbackArea_;
    // The window's parts; Qt owns them with the window.
    LogPanel* log_;
    // Long work off the window's thread; ended first when the window goes, before the parts
    // and the drive its job uses.
    BackgroundJob* jobs_;
    PictureView* view_;
    FileBrowser* browser_;
    ExportCommands* exports_;
    FilePlayback* playback_;
    // The view's panel, which playback draws into.
    PicturePanel* picturePanel_;
    QPushButton* extractButton_;
    PropertiesPanel* properties_;
    // The picture alone on the screen; a window of its own.
    std::unique_ptr<PictureShow> show_;
    // Playback's slider: Left and End move it as a drag would.
    SeekSlider* seekSlider_;
    // How far the buttons beside the panel stand from their first places.
    int besidePanel_ = 0;
    // Whether the panel holds a loaded picture; a failed load leaves nothing to save.
    bool pictureShown_ = false;
    // Why the last load showed nothing, in the readers' words.
    QString refusal_;
    PictureFacts shownFacts_;
    // The listing of the selected file when it is a BIG archive; Extract copies it.
    std::optional<BigListing> archive_;
};

}  // namespace tarnwick
