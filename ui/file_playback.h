#pragma once
// Playback of the file shown: a film's, an animation's or a slide show's frames stepped,
// played, looped and sought (at real speed with sound, or at their own pace), a streamed
// animation's channels, and a sound played under its waveform. It owns the step, play and stop
// buttons, the NoDelay, Frames to BMP and Loop boxes, the channel selector, the volume and
// mute, the frame slider, the timer and what the last load gave; the window hands it each
// loaded file and hears from it when the status line should be told again.

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "audio/sound.h"
#include "core/byte_source.h"
#include "core/picture.h"
#include "load/frame_sequence.h"
#include "stream/film_stream.h"
#include "ui/bitmap.h"
#include "ui/playback_controller.h"
#include "ui/status_text.h"

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QSettings;
class QSlider;
class QTimer;
class QWidget;

namespace tarnwick {

class ExportCommands;
class FileBrowser;
class LogPanel;
class PictureView;
class PicturePanel;
class PlaybackArea;
class RealSpeedPlayer;
class SeekSlider;
class SoundOutput;
class TimedSequence;
struct LoadedFile;

class FilePlayback : public QObject {
    Q_OBJECT
public:
    // The widgets stand in `area`; frames are drawn in `view`'s panel, frame files written
    // through `exports` beside `browser`'s file.
    FilePlayback(PlaybackArea& area, PictureView& view, const FileBrowser& browser, ExportCommands& exports,
                 LogPanel& log, QSettings& settings, QObject* parent);
    ~FilePlayback() override;

    // The Playback menu's Next Frame, Play / Stop and First Frame.
    void AddPlaybackEntries(QMenu& menu);
    // The Options menu's Real speed with sound, as it was left.
    void AddOptionEntries(QMenu& menu);
    // Beside the panel, in tab order: the buttons above the window's Extract button, and the
    // boxes and selector below it.
    QList<QWidget*> ButtonsAbove() const;
    QList<QWidget*> BoxesBelow() const;
    // The slider at `slider`; the widgets beside the panel moved on by `moved`.
    void Place(QRect slider, QPoint moved);

    // Forgets the file shown, whatever the next load gives.
    void Clear();
    // Shows the picture or first frame that `loaded` (opened as `source`) gave, ready to step
    // and play; what playback knows of it goes into `facts`.
    void Show(LoadedFile loaded, const std::shared_ptr<ByteSource>& source, PictureFacts& facts);
    // Shows `waveform` for `sound`, ready to play it.
    void ShowSound(Sound sound, Picture waveform);
    void Stop();
    // The panel takes the frame last played, as it does when playback stops.
    void KeepPlayedFrame();

    // What is shown: the loaded picture (an animation's current frame, a sound's waveform),
    // or the open film's current frame; nothing after a failed load.
    const Picture* Shown() const;
    const FramePosition& Position() const { return framePosition_; }
    // A sound alone: its length and where it plays now.
    void AddSoundTimes(ViewFacts& view);

    // The film stream the last load opened, if it was one.
    const FilmStream* Stream() const { return film_ ? &*film_ : nullptr; }
    // The frames the last load gave (an animation's, a slide show's), if any.
    const FrameSequence* Frames() const { return frames_.get(); }
    // Plays films by their stream times with their sound, and sound files.
    const RealSpeedPlayer& Player() const { return *player_; }
    // Where sound plays from now on; tests put a stand-in for the device here.
    void UseSoundOutput(std::unique_ptr<SoundOutput> output);
    // Whether a run plays and how far it has come.
    const PlaybackController& Controller() const { return controller_; }
    // Where playback puts each frame before it reaches the screen.
    const Bitmap& OffscreenBitmap() const { return offscreen_; }

signals:
    // The frame shown, the sound's position or the channel moved: the status line follows.
    void StatusChanged();
    // The frames shown were counted after their first was painted; whether they have sound.
    void FramesCounted(int32_t frameCount, bool withSound);
    // Another channel is shown: its first picture's size, its frame count and its name.
    void ChannelShown(QSize size, int32_t frameCount, const QString& label);

private:
    void createWidgets(PlaybackArea& area);
    void connectSignals();
    template <typename Sender, typename Signal>
    void wire(Sender* sender, Signal signal, void (FilePlayback::*handler)());

    void onStep();
    void onPlay();
    void onTick();
    // Space: plays when stopped, stops when playing.
    void onPlayStop();
    // Home: the frames from their first again.
    void onFirstFrame();
    // Shows frame `position` (0 the first) of what has frames, or plays a sound from that
    // many milliseconds.
    void onSeek(int position);
    // Shows the first frame of the channel chosen in the selector.
    void onChannelChosen();

    // Steps the film or the frames shown; whether that gave a frame to show.
    bool advance();
    // The film or the frames of an animation or slide show are shown.
    bool hasFrames() const { return film_ || frames_; }
    // How many frames they have, as the slider counts them.
    int32_t frameCount() const;
    // The first frame again, of the channel shown; false when it cannot be decoded.
    bool rewindFrames();
    // `first` of an animation's frames is shown; the frames after it follow.
    void showFirstFrame(Frame first);
    // Counts frames_ once their first frame is on screen, when the load left them uncounted.
    void countFrames();
    // Draws the picture just loaded into the panel and starts counting frames from it.
    void showLoadedPicture();
    // The next frames come through sequence_, after a first frame that stays `firstMilliseconds`.
    void followSequence(int32_t firstMilliseconds);
    // A streamed animation's channels, offered in the selector in channel order when there are several.
    void offerChannels(const std::shared_ptr<ByteSource>& source, PictureFacts& facts);
    // After a frame was decoded: the frame number, time and slider move on.
    void followFrame();
    void followSlider();
    // The cursor over a sound's waveform follows the sound while it plays.
    void followSound();
    // A run came to its end: it starts over with Loop.
    void endRun();
    // The sound plays as loud as the volume says, silent when muted; both are kept.
    void applyVolume();
    // Draws the frame just decoded where the hidden panel sits, and writes it with Frames to BMP.
    void showPlayedFrame();
    // Writes `frame` as the file of the frame shown, named as the frames command names it.
    void saveFrame(const Bitmap& frame);

    PlaybackArea& area_;
    PictureView& view_;
    PicturePanel& panel_;
    const FileBrowser& browser_;
    ExportCommands& exports_;
    QSettings& settings_;

    QPushButton* stepButton_;
    QPushButton* playButton_;
    QPushButton* stopButton_;
    QCheckBox* noDelayCheck_;
    QCheckBox* framesToBmpCheck_;
    // A run that ends starts over from the first frame, a sound from its beginning.
    QCheckBox* loopCheck_;
    QCheckBox* muteCheck_;
    QSlider* volumeSlider_;
    // The channel of a streamed animation that has several; hidden for every other file.
    QComboBox* channelSelector_;
    // Under the picture: the frame shown of anything with frames, the position of a sound.
    SeekSlider* seekSlider_;
    QTimer* timer_;
    QAction* realSpeedAction_ = nullptr;

    // What the last load gave: a picture (an animation's current frame), or an open film
    // stream that holds its own; the frames to step and play.
    Picture picture_;
    std::optional<FilmStream> film_;
    // Where film_ was opened from: the film starts over by opening it again.
    std::shared_ptr<ByteSource> filmSource_;
    // The film's frames as the slider counts them: the header's count, or fewer when the
    // stream holds fewer.
    int32_t filmFrames_ = 0;
    std::unique_ptr<FrameSequence> frames_;
    // Steps frames_.
    std::unique_ptr<TimedSequence> sequence_;
    // A streamed animation's channels by selector index; the one shown lives in frames_.
    std::vector<std::unique_ptr<FrameSequence>> channels_;
    int channelShown_ = 0;
    // Whether frames_ wait to be counted.
    bool countPending_ = false;
    std::unique_ptr<RealSpeedPlayer> player_;
    PlaybackController controller_;
    FramePosition framePosition_;
    // Whether this run has drawn a frame since "->".
    bool framePlayed_ = false;
    Bitmap offscreen_;
};

}  // namespace tarnwick
