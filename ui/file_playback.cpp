// Playback's widgets and the file it is handed: a picture, frames, a film or a sound.

#include "ui/file_playback.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/sound_timing.h"
#include "audio/waveform.h"
#include "core/display.h"
#include "load/loader.h"
#include "ui/beside_panel.h"
#include "ui/device_sound_output.h"
#include "ui/error_box.h"
#include "ui/log_panel.h"
#include "ui/menu_entry.h"
#include "ui/picture_panel.h"
#include "ui/picture_view.h"
#include "ui/playback_area.h"
#include "ui/real_speed_player.h"
#include "ui/seek_slider.h"
#include "ui/timed_sequence.h"

namespace tarnwick {

namespace {

const QString kRealSpeedKey = QStringLiteral("playback/realSpeed");
const QString kVolumeKey = QStringLiteral("playback/volume");
const QString kMutedKey = QStringLiteral("playback/muted");
constexpr int kFullVolume = 100;

// A streamed animation's channel numbers in their order; a longer label is a larger number.
bool ChannelBefore(const std::unique_ptr<FrameSequence>& a, const std::unique_ptr<FrameSequence>& b) {
    // Comparing lengths first puts "9" before "10", where plain text order would not; equal
    // lengths such as "10" and "12" compare as text.
    const std::string first = a->Label(), second = b->Label();
    return first.size() != second.size() ? first.size() < second.size() : first < second;
}

}  // namespace

// The order of the steps matters: the widgets get their stored values before the signals are
// connected, so restoring them does not call applyVolume while there is no player. The last call
// then passes the restored volume to the player.
FilePlayback::FilePlayback(PlaybackArea& area, PictureView& view, const FileBrowser& browser, ExportCommands& exports,
                           LogPanel& log, QSettings& settings, QObject* parent)
    : QObject(parent),
      area_(area),
      view_(view),
      panel_(view.Panel()),
      browser_(browser),
      exports_(exports),
      settings_(settings) {
    setObjectName(QStringLiteral("filePlayback"));
    createWidgets(area);
    // The lambda holds `log` by reference, so the log panel has to outlive the player.
    player_ = std::make_unique<RealSpeedPlayer>(std::make_unique<DeviceSoundOutput>(),
                                                [&log](const QString& line) { log.AppendLine(line); });
    connectSignals();
    applyVolume();
}

FilePlayback::~FilePlayback() = default;

void FilePlayback::createWidgets(PlaybackArea& area) {
    QWidget* parent = &area;
    stepButton_ = MakeButton(parent, "stepButton", tr(">"), {363, 8, 41, 25}, tr("Next frame (Right)"));
    playButton_ = MakeButton(parent, "playButton", tr("->"), {363, 40, 41, 25}, tr("Play (Space)"));
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("playbackTimer"));
    timer_->setInterval(kTickMilliseconds);
    stopButton_ = MakeButton(parent, "stopButton", tr("X"), {363, 72, 41, 25}, tr("Stop (Space)"));
    noDelayCheck_ = MakeCheckBox(parent, "noDelayCheck", tr("NoDelay"), {335, 144, 59, 17},
                                 tr("Play one frame every 10 ms, without waiting and without sound"));
    framesToBmpCheck_ = MakeCheckBox(parent, "framesToBmpCheck", tr("Frames to BMP"), {335, 163, 97, 17},
                                     tr("Write every frame shown as a numbered BMP file beside the file"));
    loopCheck_ = MakeCheckBox(parent, "loopCheck", tr("Loop"), {335, 212, 95, 17},
                              tr("Play again from the first frame, or the sound from its beginning, at the end"));
    muteCheck_ = MakeCheckBox(parent, "muteCheck", tr("Mute"), {335, 230, 50, 17}, tr("Play without sound"));
    muteCheck_->setChecked(settings_.value(kMutedKey, false).toBool());
    volumeSlider_ = new QSlider(Qt::Horizontal, parent);
    volumeSlider_->setObjectName(QStringLiteral("volumeSlider"));
    volumeSlider_->setGeometry(386, 230, 44, 17);
    volumeSlider_->setRange(0, kFullVolume);
    // A stored value out of range is pulled in: 250 becomes 100 and -5 becomes 0.
    volumeSlider_->setValue(std::clamp(settings_.value(kVolumeKey, kFullVolume).toInt(), 0, kFullVolume));
    volumeSlider_->setFocusPolicy(Qt::NoFocus);
    volumeSlider_->setToolTip(tr("Volume"));
    seekSlider_ = new SeekSlider(parent);
    seekSlider_->setObjectName(QStringLiteral("seekSlider"));
    // In the free room under the check boxes, so that every other part stays where it stood.
    channelSelector_ = new QComboBox(parent);
    channelSelector_->setObjectName(QStringLiteral("channelSelector"));
    channelSelector_->setGeometry(335, 188, 95, 22);
    // Hidden until offerChannels finds at least two channels in a file.
    channelSelector_->hide();
}

// Connects a signal to a member function through RunHandler, so an error in any handler is shown
// in the box and playback's widgets go on working.
template <typename Sender, typename Signal>
void FilePlayback::wire(Sender* sender, Signal signal, void (FilePlayback::*handler)()) {
    connect(sender, signal, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
}

void FilePlayback::connectSignals() {
    wire(stepButton_, &QPushButton::clicked, &FilePlayback::onStep);
    wire(playButton_, &QPushButton::clicked, &FilePlayback::onPlay);
    wire(stopButton_, &QPushButton::clicked, &FilePlayback::Stop);
    wire(channelSelector_, &QComboBox::currentIndexChanged, &FilePlayback::onChannelChosen);
    // While an error box is open, ticks wait instead of raising more boxes behind it.
    connect(timer_, &QTimer::timeout, this, [this] {
        if (!ErrorBoxOpen()) RunHandler([this] { onTick(); });
    });
    connect(seekSlider_, &SeekSlider::Sought, this, [this](int position) { RunHandler([&] { onSeek(position); }); });
    connect(volumeSlider_, &QSlider::valueChanged, this, &FilePlayback::applyVolume);
    connect(muteCheck_, &QCheckBox::toggled, this, &FilePlayback::applyVolume);
}

void FilePlayback::applyVolume() {
    settings_.setValue(kVolumeKey, volumeSlider_->value());
    settings_.setValue(kMutedKey, muteCheck_->isChecked());
    player_->SetVolume(muteCheck_->isChecked() ? 0.0 : volumeSlider_->value() / double{kFullVolume});
}

void FilePlayback::AddPlaybackEntries(QMenu& menu) {
    wire(AddMenuEntry(menu, tr("Next Frame"), {QKeySequence(Qt::Key_Right)}, QStringLiteral("stepAction")),
         &QAction::triggered, &FilePlayback::onStep);
    wire(AddMenuEntry(menu, tr("Play / Stop"), {QKeySequence(Qt::Key_Space)}, QStringLiteral("playStopAction")),
         &QAction::triggered, &FilePlayback::onPlayStop);
    wire(AddMenuEntry(menu, tr("First Frame"), {QKeySequence(Qt::Key_Home)}, QStringLiteral("firstFrameAction")),
         &QAction::triggered, &FilePlayback::onFirstFrame);
}

void FilePlayback::AddOptionEntries(QMenu& menu) {
    realSpeedAction_ = AddMenuEntry(menu, tr("Real speed with sound"), {QKeySequence(Qt::CTRL | Qt::Key_R)},
                                    QStringLiteral("realSpeedAction"));
    realSpeedAction_->setCheckable(true);
    // Films play at their speed with their sound unless the user chose otherwise.
    realSpeedAction_->setChecked(settings_.value(kRealSpeedKey, true).toBool());
    connect(realSpeedAction_, &QAction::toggled, this, [this](bool on) { settings_.setValue(kRealSpeedKey, on); });
}

QList<QWidget*> FilePlayback::ButtonsAbove() const { return {stepButton_, playButton_, stopButton_}; }

QList<QWidget*> FilePlayback::BoxesBelow() const {
    return {noDelayCheck_, framesToBmpCheck_, channelSelector_, loopCheck_, muteCheck_, volumeSlider_};
}

// `slider` is a place, but `moved` is an offset from where the widgets stand now: two calls with
// (0, 10) move them by 20.
void FilePlayback::Place(QRect slider, QPoint moved) {
    seekSlider_->setGeometry(slider);
    for (QWidget* beside : ButtonsAbove() + BoxesBelow()) beside->move(beside->pos() + moved);
}

void FilePlayback::UseSoundOutput(std::unique_ptr<SoundOutput> output) { player_->SetOutput(std::move(output)); }

// Brings playback back to having no file. Show sets a film only when the new file has one, so it
// counts on this having run in between.
void FilePlayback::Clear() {
    framePlayed_ = false;
    // A count already scheduled by Show still fires, and countFrames returns at once because of
    // this.
    countPending_ = false;
    player_->Load(nullptr);
    panel_.SetCursor(std::nullopt);
    picture_ = Picture{};
    // The sequence is built on *frames_, so it goes before frames_ does.
    sequence_.reset();
    channels_.clear();
    channelSelector_->hide();
    seekSlider_->SetRange(0);
    frames_.reset();
    film_.reset();
    filmSource_.reset();
    filmFrames_ = 0;
    controller_.Reset(0, 0);
}

// Takes the loaded file apart and hands each part to its owner: the contents to the player, the
// film or frames to this object. What is learnt on the way, such as sound, channel and frames
// held, goes into `facts` for the caller.
void FilePlayback::Show(LoadedFile loaded, const std::shared_ptr<ByteSource>& source, PictureFacts& facts) {
    picture_ = std::move(loaded.picture);
    if (loaded.stream) {
        film_.emplace(std::move(*loaded.stream));
        filmSource_ = source;
        // A negative count in the film's facts is taken as 0.
        filmFrames_ = std::max(film_->facts().frameCount, 0);
    }
    frames_ = std::move(loaded.frames);
    player_->Load(std::move(loaded.contents));
    if (film_) controller_.Reset(film_->facts().frameCount, film_->frameDuration());
    // A slide show's count and sound take a walk through the whole file: they follow once its
    // first slide is on screen.
    countPending_ = frames_ && !frames_->Counted();
    if (frames_) {
        // While the count is still to come the controller is given 0 frames; the delay of the
        // first frame is known already.
        controller_.Reset(countPending_ ? 0 : frameCount(), TicksOf(loaded.firstMilliseconds));
        // Must come before the sound test below, which asks sequence_ for its stream times.
        followSequence(loaded.firstMilliseconds);
        offerChannels(source, facts);
    }
    // For frames still uncounted withSound is left alone here; FramesCounted brings the answer
    // later.
    if (film_ || (frames_ && !countPending_ && sequence_->HasStreamTimes())) facts.withSound = player_->HasSound();
    if (const FilmIndex* index = film_ ? player_->Film() : nullptr;
        index && (index->cutShort || static_cast<int64_t>(index->frames.size()) < index->facts.frameCount)) {
        // A film whose header claims 100 frames but whose index holds 80 gets framesHeld 80, and
        // its slider then runs over 80 frames.
        facts.framesHeld = static_cast<int32_t>(index->frames.size());
        // The slider stops at the last frame there is.
        filmFrames_ = std::min(filmFrames_, facts.framesHeld);
    }
    showLoadedPicture();
    if (countPending_) {
        // A timer, unlike a queued call, waits for the paint.
        QTimer::singleShot(1, this, &FilePlayback::countFrames);
        return;
    }
    // Slider positions start at 0, so 10 frames give the range 0 to 9.
    seekSlider_->SetRange(hasFrames() ? frameCount() - 1 : 0);
}

// Finishes what Show put off, once the first slide is painted. Clearing the flag in the test makes
// the work run once for each file.
void FilePlayback::countFrames() {
    // Another file may have been shown meanwhile, and counted already.
    if (!std::exchange(countPending_, false) || !frames_) return;
    emit FramesCounted(frameCount(), sequence_->HasStreamTimes() && player_->HasSound());
    seekSlider_->SetRange(frameCount() - 1);
    // The user may have stepped on before the count was known, so the slider is placed as soon as
    // it has a range.
    followSlider();
    emit StatusChanged();
}

void FilePlayback::showLoadedPicture() {
    // Needs a film or a picture that is not empty, since Shown() gives null otherwise.
    const Picture& shown = *Shown();
    offscreen_.SetSize(shown.width(), shown.height());
    view_.Show(shown);
    if (film_)
        framePosition_.Restart(film_->frameDuration(), film_->frameTime());
    else
        framePosition_.Restart(controller_.Delay());
    emit StatusChanged();
}

// Each frame the sequence delivers sets the controller's delay and becomes picture_, so Shown()
// gives the newest one. The callback holds `this`, and the sequence refers to *frames_: a new
// frames_ needs a new sequence.
void FilePlayback::followSequence(int32_t firstMilliseconds) {
    sequence_ = std::make_unique<TimedSequence>(*frames_, firstMilliseconds, [this](Frame&& frame) {
        controller_.SetDelay(TicksOf(frame.milliseconds));
        picture_ = std::move(frame.picture);
    });
}

// A film's picture goes before a loaded one. The pointer leads into this object and is good only
// until the next frame or file.
const Picture* FilePlayback::Shown() const {
    if (film_) return &film_->picture();
    return picture_.empty() ? nullptr : &picture_;
}

void FilePlayback::offerChannels(const std::shared_ptr<ByteSource>& source, PictureFacts& facts) {
    // Only a streamed animation's channels have names.
    const std::string loaded = frames_->Label();
    if (loaded.empty()) return;
    facts.channel = QString::fromStdString(loaded);
    // The source is opened a second time to get every channel. If that fails or there is just one,
    // the file plays on as loaded and no selector is shown.
    Result<std::vector<std::unique_ptr<FrameSequence>>> all = OpenFrameSequences(source);
    if (!all || all->size() < 2) return;
    channels_ = std::move(all).value();
    std::stable_sort(channels_.begin(), channels_.end(), ChannelBefore);
    // Adding the first item to an empty combo box changes its current index, which would call
    // onChannelChosen with the channels half set up.
    const QSignalBlocker quiet(channelSelector_);
    channelSelector_->clear();
    channelShown_ = 0;
    for (std::size_t k = 0; k < channels_.size(); ++k) {
        channelSelector_->addItem(tr("Channel %1").arg(QString::fromStdString(channels_[k]->Label())));
        // The loaded sequence is the file's first channel; playback goes on with it.
        if (channels_[k]->Label() == loaded) channelShown_ = static_cast<int>(k);
    }
    // The slot of the channel on show stays empty, because frames_ already holds that channel.
    // onChannelChosen keeps to this rule.
    channels_[static_cast<std::size_t>(channelShown_)].reset();
    channelSelector_->setCurrentIndex(channelShown_);
    channelSelector_->show();
}

// Swaps the playing channel for the chosen one. The first frame of the new channel is read before
// anything is stopped, so a failure leaves the current channel as it was.
void FilePlayback::onChannelChosen() {
    const int chosen = channelSelector_->currentIndex();
    // An index of -1 means no choice, and the shown channel's slot is null, so both have to be
    // turned away before the slot is dereferenced.
    if (chosen < 0 || chosen == channelShown_ || static_cast<std::size_t>(chosen) >= channels_.size()) return;
    FrameSequence& next = *channels_[static_cast<std::size_t>(chosen)];
    // The channel may have been played part-way earlier; rewinding makes Next() give its first
    // frame.
    next.Rewind();
    Result<Frame> first = next.Next();
    if (!first) {
        // A channel whose first frame cannot be shown is not taken, as a file that does not load.
        const QSignalBlocker quiet(channelSelector_);
        // Puts the selector back to the channel still shown; blocked, so this handler is not
        // called again.
        channelSelector_->setCurrentIndex(channelShown_);
        return;
    }
    Stop();
    framePlayed_ = false;
    sequence_.reset();
    // The old channel returns to its empty slot before the new one is taken out. With channel 0
    // shown and 2 chosen, slot 0 is filled and slot 2 becomes the empty one.
    channels_[static_cast<std::size_t>(channelShown_)] = std::move(frames_);
    frames_ = std::move(channels_[static_cast<std::size_t>(chosen)]);
    channelShown_ = chosen;
    // Sent while `first` still holds the picture, as the next call moves it away.
    emit ChannelShown(QSize(first->picture.width(), first->picture.height()),
                      static_cast<int32_t>(frames_->FrameCount()), QString::fromStdString(frames_->Label()));
    showFirstFrame(std::move(first).value());
    seekSlider_->SetRange(static_cast<int>(frames_->FrameCount()) - 1);
}

void FilePlayback::ShowSound(Sound sound, Picture waveform) {
    // Kept as the loaded picture, so that "Save" writes it like any other.
    picture_ = std::move(waveform);
    // The waveform is drawn straight into the panel's bitmap, row by row, so the bitmap needs its
    // size first and the panel has to be told afterwards.
    Bitmap& panel = panel_.Picture();
    panel.SetSize(picture_.width(), picture_.height());
    for (int32_t y = 0; y < picture_.height(); ++y) PictureRowToBitmap(picture_, y, panel.ScanLine(y));
    panel_.PictureChanged();
    player_->SetSound(std::move(sound));
    // For a sound the slider counts milliseconds, not frames: 2.5 seconds give the range 0 to
    // 2500. The length is asked of the player, which owns the sound by now.
    seekSlider_->SetRange(static_cast<int>(std::llround(player_->LoadedSound()->Seconds() * 1000)));
    emit StatusChanged();
}

void FilePlayback::AddSoundTimes(ViewFacts& view) {
    const Sound* sound = player_->LoadedSound();
    // Something with frames is timed by them, so its sound adds nothing here.
    if (!sound || hasFrames()) return;
    view.soundLength = std::llround(sound->Seconds() * 1000);
    // The position is filled in only while the sound plays; otherwise just the length is given.
    if (const std::optional<int64_t> frame = player_->PlayingSoundFrame())
        view.soundMilliseconds = std::llround(SoundSecondsAt(*sound, *frame) * 1000);
}

// One tick of a sound played on its own: moves the waveform's cursor and the slider to what is
// heard, or puts both back when it has ended.
void FilePlayback::followSound() {
    bool playing = player_->Tick({});
    if (!playing && loopCheck_->isChecked()) {
        player_->PlaySound(0.0);
        // Asked again rather than assumed, since the restart may not have got the sound going.
        playing = player_->Running();
    }
    const std::optional<int64_t> frame = playing ? player_->PlayingSoundFrame() : std::nullopt;
    emit StatusChanged();
    if (!frame || !player_->LoadedSound()) {
        // Played to its end, the sound starts from its beginning next time.
        panel_.SetCursor(std::nullopt);
        seekSlider_->Follow(0);
        return;
    }
    // The frame is turned into a column for the panel's current width, while the slider gets the
    // same moment in milliseconds.
    panel_.SetCursor(WaveformColumn(*player_->LoadedSound(), *frame, panel_.Picture().Width()));
    seekSlider_->Follow(static_cast<int>(std::llround(SoundSecondsAt(*player_->LoadedSound(), *frame) * 1000)));
}

// Called after a step to bring the position, the slider and the status in line with the frame now
// shown. A still picture has no position and changes nothing.
void FilePlayback::followFrame() {
    if (film_) {
        // A pause at a stream header is no frame of its own.
        if (!film_->frameRead()) return;
        framePosition_.Advance(film_->offset(), film_->frameDuration(), film_->frameTime());
    } else if (frames_) {
        // After its last frame an animation starts over: a position below the last one.
        const auto shown = static_cast<std::size_t>(framePosition_.Frame());
        // With 5 frames, position 5 passes -1 and so starts over, while 1 to 4 pass themselves.
        framePosition_.Advance(shown >= frames_->FrameCount() ? -1 : framePosition_.Frame(), controller_.Delay());
    } else {
        return;
    }
    followSlider();
    emit StatusChanged();
}

void FilePlayback::followSlider() {
    // The position counts from 1 and the slider from 0, so frame 1 stands at the slider's left
    // end.
    if (hasFrames()) seekSlider_->Follow(framePosition_.Frame() - 1);
}

}  // namespace tarnwick
