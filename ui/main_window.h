#pragma once
// The program's one window: it composes browsing (FileBrowser), the picture shown and its view
// (PictureView), the commands that write files (ExportCommands) and the log (LogPanel), and
// hands the loaded file between them and playback.

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "archive/big_listing.h"
#include "core/byte_source.h"
#include "core/picture.h"
#include "load/loader.h"
#include "load/frame_sequence.h"
#include "stream/film_stream.h"
#include "ui/bitmap.h"
#include "ui/error_box.h"
#include "ui/playback_controller.h"
#include "ui/status_text.h"

class QAction;
class QCheckBox;
class QComboBox;
class QSettings;
class QMenuBar;
class QPushButton;
class QTimer;

namespace tarnwick {

class DiscDrive;
class ExportCommands;
class FileBrowser;
class LogPanel;
class PictureView;
class PlaybackArea;
class PicturePanel;
class RealSpeedPlayer;
class TimedSequence;
class SeekSlider;
class SoundOutput;

// The caption's prefix, blank included.
QString CaptionText();

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The number in the next frame file's name.
    int32_t FrameFileCounter() const { return frameFileCounter_; }
    // Where playback puts each frame before it reaches the screen.
    const Bitmap& OffscreenBitmap() const { return offscreen_; }

    // What the window shows: the loaded picture, or the open stream's current frame;
    // nothing after a failed load.
    const Picture* shownPicture() const;
    // The film stream the last load opened, if it was one.
    const FilmStream* openStream() const { return film_ ? &*film_ : nullptr; }
    // The frames the last load gave (an animation's, a slide show's), if any.
    const FrameSequence* openFrames() const { return frames_.get(); }

    // Plays films by their stream times with their sound, and sound files.
    const RealSpeedPlayer& Player() const { return *player_; }
    // Where sound plays from now on; tests put a stand-in for the device here.
    void UseSoundOutput(std::unique_ptr<SoundOutput> output);
    // Whether a run plays and how far it has come.
    const PlaybackController& Playback() const { return playback_; }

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
    // Playback.
    void onStep();
    void onPlay();
    void onStop();
    void onTick();
    // Shows the first frame of the channel chosen in channelSelector_.
    void onChannelChosen();
    // Space: plays when stopped, stops when playing.
    void onPlayStop();
    // Home: the stream from its first frame again.
    void onFirstFrame();
    // Shows frame `index` (0 the first) of what has frames, or plays a sound from `milliseconds`.
    void onSeek(int position);
    // Steps the film or the frames shown; whether that gave a frame to show.
    bool advance();
    // The film or the frames of an animation or slide show are shown.
    bool hasFrames() const { return film_ || frames_; }
    // How many frames they have, as a slider counts them.
    int32_t frameCount() const;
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
    // Shows the selected file again (after a folder conversion showed others).
    void showSelectedFile();
    // Shows the selected file opened as `source` (none when no file is selected): its
    // picture, its sound, or why it shows nothing.
    void showSelected(const std::optional<Result<std::shared_ptr<ByteSource>>>& source);
    // Logs where a file made from `source` went, when `source` is inside an image.
    void sayWhereWritten(const QString& source, const QString& written);
    // The first frame of `frames_` again, of the channel shown; false when it cannot be decoded.
    bool rewindFrames();
    // `first` of an animation's frames_ is shown; the frames after it follow.
    void showFirstFrame(Frame first);
    // The frame slider and the status line follow the frame shown.
    void followSlider();
    void saveRealSpeed(bool on);
    // After a stream frame was decoded: the frame number and time move on.
    void followFrame();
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

    // Shows a sound's waveform where a picture would stand, and readies it to play.
    void showSound(Sound sound, Picture waveform);
    // Draws the frame just decoded where the hidden panel sits, and writes it with "Frames to BMP".
    void showPlayedFrame();
    // The panel keeps the frame last played, so that it does not jump back when playback stops.
    void keepPlayedFrame();
    void endRun();
    // Writes `frame` as the next numbered frame file, `marker` between the name and the number.
    void saveFrame(const Bitmap& frame, const char* marker);
    // Draws the picture just loaded into the panel and starts counting frames from it.
    void showLoadedPicture();
    // The next frames of an animation or slide show come through `sequence_`, after a
    // first frame that stays `firstMilliseconds`.
    void followSequence(int32_t firstMilliseconds);
    // A streamed animation's other channels, offered in channelSelector_ when there are any.
    void offerChannels(const std::shared_ptr<ByteSource>& source);
    // The cursor over a sound's waveform follows the sound while it plays.
    void followSound();

    // Shared with the thumbnails' threads, which open files through it.
    std::shared_ptr<DiscDrive> disc_;
    std::unique_ptr<QSettings> settings_;
    PlaybackArea* playbackArea_;
    // The window's parts; Qt owns them with the window.
    LogPanel* log_;
    PictureView* view_;
    FileBrowser* browser_;
    ExportCommands* exports_;
    // The view's panel, which playback draws into.
    PicturePanel* picturePanel_;
    QPushButton* extractButton_;
    // Playback's parts.
    QAction* realSpeedAction_;
    QPushButton* stepButton_;
    QPushButton* playButton_;
    QPushButton* stopButton_;
    QTimer* playbackTimer_;
    QCheckBox* noDelayCheck_;
    QCheckBox* framesToBmpCheck_;
    // The channel of a streamed animation that has several; hidden for every other file.
    QComboBox* channelSelector_;
    // Under the picture: the frame shown of anything with frames, the position of a sound.
    SeekSlider* seekSlider_;
    // How far the buttons beside the panel stand from their first places.
    int besidePanel_ = 0;
    // What the last load gave: a picture (an animation's current frame), or an open film
    // stream that holds its own; the frames to step and play.
    Picture picture_;
    std::unique_ptr<RealSpeedPlayer> player_;
    PlaybackController playback_;
    // Whether this run has drawn a frame since "->".
    bool framePlayed_ = false;
    std::optional<FilmStream> film_;
    std::unique_ptr<FrameSequence> frames_;
    // Steps frames_.
    std::unique_ptr<TimedSequence> sequence_;
    // A streamed animation's channels by selector index; the one shown lives in frames_.
    std::vector<std::unique_ptr<FrameSequence>> channels_;
    int channelShown_ = 0;
    // Whether the panel holds a loaded picture; a failed load leaves nothing to save.
    bool pictureShown_ = false;
    // Why the last load showed nothing, in the readers' words.
    QString refusal_;
    Bitmap offscreen_;
    int32_t frameFileCounter_ = 0;
    PictureFacts shownFacts_;
    FramePosition framePosition_;
    // The listing of the selected file when it is a BIG archive; Extract copies it.
    std::optional<BigListing> archive_;
};

}  // namespace tarnwick
