// Playing films by their stream times with their sound, and sound files with theirs.

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QImage>
#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QTest>

#include "audio/sound_builder.h"
#include "core/bmp.h"
#include "core/bytes.h"
#include "fake_sound_output.h"
#include "stream/animation_builder.h"
#include "stream/stream_builder.h"
#include "ui/log_view.h"
#include "ui/picture_panel.h"
#include "ui/real_speed_player.h"
#include "ui/seek_slider.h"
#include "window_fixture.h"

namespace tarnwick::testing {
namespace {

constexpr int32_t kWidth = 16, kHeight = 8;
// A stream tick at 22050 Hz is 92 samples; the film's frames are 8 ticks apart.
constexpr int kSamplesPerFrame = 8 * 92;
constexpr double kTick = 184 / 44100.0;
const QString kNoDevice = QStringLiteral("No sound device found: playing without sound.");

uint8_t Level(int k) { return static_cast<uint8_t>(0x10 + 0x20 * k); }
std::vector<uint32_t> Grey(int k) { return std::vector<uint32_t>(kWidth * kHeight, GreyWord(Level(k))); }

std::vector<uint32_t> Words(const Bitmap& bitmap) {
    std::vector<uint32_t> words;
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        words.insert(words.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width());
    return words;
}

class RealSpeedTest : public WindowTest {
protected:
    // Frames 0..3 at stream times 0, 8, 16, 24, each with its 8 ticks of 16-bit mono sound.
    void StartFilm() {
        Bytes file = Join({FilmHeader(kWidth, kHeight, 4), SoundHeader(22050, 1, 16, {})});
        for (int k = 0; k < 4; ++k) {
            const uint32_t time = 8 * static_cast<uint32_t>(k);
            file = Join({file, SampleChunk(time, Pcm16Bytes(std::vector<int16_t>(kSamplesPerFrame, 1000))),
                         TimedFrame(time, GreyFrame(kWidth, kHeight, Level(k)))});
        }
        dir_.Write("film", file);
        StartWindow();
        PlaybackPart().UseSoundOutput(std::make_unique<FakeSoundOutput>(device_));
        Select("film");
        ASSERT_TRUE(PlaybackPart().Stream());
        Action("realSpeedAction")->setChecked(true);
    }
    void Start(const QString& name) {
        StartWindow();
        PlaybackPart().UseSoundOutput(std::make_unique<FakeSoundOutput>(device_));
        Select(name);
    }
    const PlaybackController& Playback() const { return PlaybackPart().Controller(); }
    int LogCount(const QString& line) { return Log()->Text().count(line); }

    std::shared_ptr<FakeSoundDevice> device_ = std::make_shared<FakeSoundDevice>();
};

TEST_F(RealSpeedTest, RealSpeedIsOnAtTheFirstRunAndTheChoiceIsKept) {
    QSettings().clear();
    StartWindow();
    EXPECT_EQ(Menu("optionsMenu")->actions(), QList<QAction*>{Action("realSpeedAction")});
    EXPECT_EQ(Action("realSpeedAction")->text(), "Real speed with sound");
    EXPECT_TRUE(Action("realSpeedAction")->isCheckable());
    EXPECT_TRUE(Action("realSpeedAction")->isChecked());
    Action("realSpeedAction")->trigger();
    StartWindow();  // the next run
    EXPECT_FALSE(Action("realSpeedAction")->isChecked());
    Action("realSpeedAction")->trigger();
    StartWindow();
    EXPECT_TRUE(Action("realSpeedAction")->isChecked());
}

TEST_F(RealSpeedTest, VolumeAndMuteReachTheDeviceAndAreKeptForTheNextRun) {
    StartFilm();
    QSlider& volume = *Find<QSlider>("volumeSlider");
    EXPECT_EQ(volume.value(), 100);
    EXPECT_EQ(device_->volume, 1.0);
    volume.setValue(40);
    EXPECT_DOUBLE_EQ(device_->volume, 0.4);
    Check("muteCheck")->setChecked(true);
    EXPECT_EQ(device_->volume, 0.0);
    Click("playButton");
    EXPECT_TRUE(device_->playing);  // muted, the sound still keeps the time
    Click("stopButton");

    device_ = std::make_shared<FakeSoundDevice>();
    Start("film");  // the next run
    EXPECT_EQ(Find<QSlider>("volumeSlider")->value(), 40);
    EXPECT_TRUE(Check("muteCheck")->isChecked());
    EXPECT_EQ(device_->volume, 0.0);
    Check("muteCheck")->setChecked(false);
    EXPECT_DOUBLE_EQ(device_->volume, 0.4);
}

TEST_F(RealSpeedTest, LoopStartsAFilmAndASoundOverAtTheirEnd) {
    StartFilm();
    Check("loopCheck")->setChecked(true);
    Click("stepButton");
    Click("playButton");
    device_->position = 24 * kTick + 1e-4;  // past the last frame's end
    Tick();
    EXPECT_TRUE(Playback().Playing());
    EXPECT_EQ(device_->starts, 2);
    EXPECT_EQ(device_->firstFrame, 0);  // from the first frame's sound
    device_->position = 8 * kTick + 1e-4;
    Tick();
    EXPECT_EQ(Words(PlaybackPart().OffscreenBitmap()), Grey(1));
    Check("loopCheck")->setChecked(false);
    device_->position = 32 * kTick + 1e-4;
    Tick();
    EXPECT_FALSE(Playback().Playing());

    // 400 frames at 8000 Hz: 50 ms.
    dir_.Write("tone.aiff", AiffFile("AIFF", {CommChunk(1, 400, 16, Extended(8000)),
                                              SsndChunk(Pcm16Bytes(std::vector<int16_t>(400, 100)))}));
    Start("tone.aiff");
    Check("loopCheck")->setChecked(true);
    Click("playButton");
    const int starts = device_->starts;
    device_->position = 0.0501;
    Tick();
    EXPECT_EQ(device_->starts, starts + 1);
    EXPECT_EQ(device_->firstFrame, 0);
    EXPECT_TRUE(device_->playing);
    Click("stopButton");
    EXPECT_FALSE(device_->playing);
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(RealSpeedTest, TheFrameShownIsTheOneTheSoundsPositionHasReached) {
    StartFilm();
    Click("playButton");
    ASSERT_EQ(device_->starts, 1);
    EXPECT_EQ(device_->firstFrame, 0);
    EXPECT_EQ(device_->rate, 22050);
    const struct {
        double position;
        int shown;  // -1: no frame drawn yet
        int32_t framesPlayed;
    } steps[] = {
        {0.0, -1, 0}, {4 * kTick, -1, 0}, {8 * kTick + 1e-4, 1, 1}, {15 * kTick, 1, 1}, {24 * kTick + 1e-4, 3, 3},
    };
    for (const auto& step : steps) {
        device_->position = step.position;
        Tick();
        EXPECT_EQ(Playback().FramesPlayed(), step.framesPlayed) << step.position;
        if (step.shown >= 0) {
            EXPECT_EQ(Words(PlaybackPart().OffscreenBitmap()), Grey(step.shown)) << step.position;
        }
        EXPECT_TRUE(Playback().Playing());
    }
    // At the end of the last frame the run is over, and the panel keeps that frame.
    device_->position = 32 * kTick + 1e-4;
    Tick();
    EXPECT_FALSE(Playback().Playing());
    EXPECT_FALSE(device_->playing);
    EXPECT_EQ(PanelWords(), Grey(3));
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(RealSpeedTest, ARunStartsWithTheSoundOfTheFrameShownAndXStopsBoth) {
    StartFilm();
    Click("stepButton");
    Click("playButton");
    EXPECT_EQ(device_->firstFrame, kSamplesPerFrame);  // frame 1's time
    device_->position = 8 * kTick + 1e-4;
    Tick();
    EXPECT_EQ(Words(PlaybackPart().OffscreenBitmap()), Grey(2));
    Click("stopButton");
    EXPECT_FALSE(device_->playing);
    EXPECT_FALSE(Playback().Playing());
    EXPECT_EQ(PanelWords(), Grey(2));

    // After the last frame a new run starts over from the first, as the frame walk wraps.
    Click("stepButton");
    Click("playButton");
    EXPECT_EQ(device_->firstFrame, 0);
    Tick();
    EXPECT_EQ(Words(PlaybackPart().OffscreenBitmap()), Grey(0));
}

TEST_F(RealSpeedTest, ARunFromAFrameSoughtMidFilmPlaysItsSoundAndStopLeavesSilence) {
    StartFilm();
    Find<SeekSlider>("seekSlider")->setValue(2);  // as a drag would
    ASSERT_EQ(PanelWords(), Grey(2));
    Click("playButton");
    ASSERT_EQ(device_->starts, 1);
    EXPECT_EQ(device_->firstFrame, 2 * kSamplesPerFrame);  // frame 2's time, not the film's start
    // The picture moves on with the sound from there.
    device_->position = 8 * kTick + 1e-4;
    Tick();
    EXPECT_EQ(Words(PlaybackPart().OffscreenBitmap()), Grey(3));
    EXPECT_TRUE(Playback().Playing());

    // Sought during the run, the film stops there, silent; the next run starts from that frame.
    Find<SeekSlider>("seekSlider")->setValue(1);
    EXPECT_FALSE(device_->playing);
    EXPECT_FALSE(Playback().Playing());
    EXPECT_EQ(PanelWords(), Grey(1));
    Click("playButton");
    EXPECT_EQ(device_->firstFrame, kSamplesPerFrame);
    EXPECT_TRUE(device_->playing);
    Click("stopButton");
    EXPECT_FALSE(device_->playing);
    EXPECT_FALSE(Playback().Playing());
    const int starts = device_->starts;
    // Nothing starts the sound again until the next play.
    for (int tick = 0; tick < 5; ++tick) Tick();
    EXPECT_FALSE(device_->playing);
    EXPECT_EQ(device_->starts, starts);
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(RealSpeedTest, WithoutASoundDeviceTheRunKeepsRealSpeedAndTheLogSaysSoOnce) {
    device_->present = false;
    StartFilm();
    for (int run = 0; run < 2; ++run) {
        QElapsedTimer elapsed;
        elapsed.start();
        Click("playButton");
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Playback().Playing(); }, 5000));  // the window's own timer
        // From frame 0's time to the end of frame 3: 32 ticks, 0.13 s.
        EXPECT_GE(elapsed.elapsed(), 32 * kTick * 1000 - 5);
        EXPECT_EQ(PanelWords(), Grey(3));
        // The next run starts over from the first frame.
    }
    EXPECT_EQ(LogCount(kNoDevice), 1);
}

TEST_F(RealSpeedTest, DefaultPaceAndNoDelayLeaveTheSoundOff) {
    StartFilm();
    Action("realSpeedAction")->setChecked(false);
    Click("playButton");
    Click("stopButton");
    Action("realSpeedAction")->setChecked(true);
    Check("noDelayCheck")->setChecked(true);
    Click("playButton");
    for (int k = 1; k <= 3; ++k) {
        Tick();
        EXPECT_EQ(Words(PlaybackPart().OffscreenBitmap()), Grey(k));
    }
    EXPECT_EQ(device_->starts, 0);

    // Ticked during a run, "NoDelay" silences it and goes on one frame a tick.
    Check("noDelayCheck")->setChecked(false);
    Click("stepButton");  // back to frame 0 (the walk wraps over the header)
    Click("stepButton");
    Click("playButton");
    ASSERT_TRUE(device_->playing);
    Check("noDelayCheck")->setChecked(true);
    Tick();
    EXPECT_FALSE(device_->playing);
    EXPECT_EQ(Words(PlaybackPart().OffscreenBitmap()), Grey(1));
}

// The waveform of a full-scale sound: every column reaches the lane's top (left) or bottom
// (right) row; the silence line runs through the middle of each lane.
std::vector<uint32_t> FullScaleWaveform(int channels) {
    constexpr uint32_t background = 0x00101820, silence = 0x00485058, left = 0x0040E060, right = 0x00F09030;
    std::vector<uint32_t> words(320 * 240, background);
    const auto fillRow = [&](int y, uint32_t colour) { std::fill_n(words.begin() + y * 320, 320, colour); };
    if (channels == 1) {
        fillRow(119, silence);
        fillRow(0, left);
    } else {
        fillRow(59, silence);
        fillRow(179, silence);
        fillRow(0, left);
        fillRow(239, right);
    }
    return words;
}

TEST_F(RealSpeedTest, SoundFilesShowTheirWaveformPlayStopAndSaveIt) {
    const std::vector<int16_t> stereo = {32767, -32768, 32767, -32768, 32767, -32768};
    dir_.Write("tone.aiff", AiffFile("AIFF", {CommChunk(1, 400, 16, Extended(8000)),
                                              SsndChunk(Pcm16Bytes(std::vector<int16_t>(400, 32767)))}));
    dir_.Write("voice.stream", Join({SoundHeader(22050, 2, 16, {}), SampleChunk(0, Pcm16Bytes(stereo))}));
    Start("tone.aiff");
    for (const auto& [name, channels, rate, status] :
         {std::tuple{"tone.aiff", 1, 8000, "AIFF · 16-bit 8000 Hz mono, 0.1 s"},
          std::tuple{"voice.stream", 2, 22050, "Stream · 16-bit 22050 Hz stereo, 0.0 s"}}) {
        SCOPED_TRACE(name);
        Select(name);
        EXPECT_EQ(PanelWords(), FullScaleWaveform(channels));
        EXPECT_EQ(StatusText().toStdString(), status);
        EXPECT_FALSE(PlaybackPart().Stream());
        for (const bool realSpeed : {false, true}) {
            Action("realSpeedAction")->setChecked(realSpeed);
            const int starts = device_->starts;
            Click("playButton");
            EXPECT_EQ(device_->starts, starts + 1);
            EXPECT_EQ(device_->firstFrame, 0);
            EXPECT_EQ(device_->rate, rate);
            EXPECT_EQ(device_->channels, channels);
            EXPECT_TRUE(device_->playing);
            Click("stopButton");
            EXPECT_FALSE(device_->playing);
        }
        Action("saveAction")->trigger();
        const std::vector<uint32_t> expected = FullScaleWaveform(channels);
        EXPECT_EQ(ReadAll(Path(std::string(name) + ".bmp")), EncodeBmp(320, 240, expected.data()));
    }
    EXPECT_TRUE(errors_.isEmpty());
}

// Sound servers accept rates of a few hertz and then divide by a period of 0 frames: such
// a sound never reaches the device, plays by the clock, and the log says so once.
TEST_F(RealSpeedTest, SoundsTooSlowForADevicePlaySilentlyByTheClock) {
    dir_.Write("slow.aiff", AiffFile("AIFF", {CommChunk(1, 4, 16, Extended(10)), SsndChunk(Pcm16Bytes({1, 2, 3, 4}))}));
    dir_.Write("slower.stream", Join({SoundHeader(1, 1, 16, {}), SampleChunk(0, Pcm16Bytes({5, 6}))}));
    dir_.Write("lowest.aiff", AiffFile("AIFF", {CommChunk(1, 4, 16, Extended(1000)), SsndChunk(Pcm16Bytes({1, 2, 3, 4}))}));
    Start("slow.aiff");
    for (const auto& [name, rate] : {std::pair{"slow.aiff", 10}, std::pair{"slower.stream", 1}}) {
        SCOPED_TRACE(name);
        Select(name);
        const QString line = QStringLiteral("The sound's rate of %1 Hz cannot be played: playing without sound.").arg(rate);
        for (int run = 0; run < 2; ++run) {
            Click("playButton");
            EXPECT_TRUE(PlaybackPart().Player().Running());
            Click("stopButton");
        }
        EXPECT_EQ(device_->starts, 0);
        EXPECT_EQ(LogCount(line), 1);
    }
    EXPECT_FALSE(DeviceMayPlayRate(999));
    EXPECT_TRUE(DeviceMayPlayRate(kLowestDeviceRate));
    EXPECT_FALSE(DeviceMayPlayRate(kMaxSoundRate + 1));
    Select("lowest.aiff");
    Click("playButton");
    EXPECT_EQ(device_->starts, 1);
    EXPECT_EQ(device_->rate, 1000);
    EXPECT_EQ(LogCount(kNoDevice), 0);
}

TEST_F(RealSpeedTest, SampleSoundsShowAWaveformAndPlay) {
    for (const char* name : {"bach_M.stream", "Zap.aiff", "Ganymede22.aifc"}) {
        SCOPED_TRACE(name);
        const std::string sample = SamplePath(name);
        if (sample.empty()) continue;
        std::filesystem::copy_file(sample, dir_.path() / name);
    }
    if (!std::filesystem::exists(dir_.path() / "Zap.aiff")) GTEST_SKIP() << "samples not found";
    device_->present = false;
    StartWindow();
    PlaybackPart().UseSoundOutput(std::make_unique<FakeSoundOutput>(device_));
    for (const QString& name : ListedFiles()) {
        SCOPED_TRACE(name.toStdString());
        Select(name);
        const std::vector<uint32_t> words = PanelWords();
        ASSERT_EQ(words.size(), 320u * 240u);
        // Some sound in most columns: a pixel in a channel's colour.
        int sounding = 0;
        for (int x = 0; x < 320; ++x) {
            bool found = false;
            for (int y = 0; y < 240 && !found; ++y) found = words[y * 320 + x] == 0x0040E060 || words[y * 320 + x] == 0x00F09030;
            sounding += found;
        }
        EXPECT_GT(sounding, 160);
        Click("playButton");
        Click("stopButton");
    }
    EXPECT_EQ(LogCount(kNoDevice), 1);
}

// Slides at stream times 0, 16 and 40 (red, green, blue) with 48 ticks of sound from time 0.
TEST_F(RealSpeedTest, SlidesFollowTheSoundsPositionAndTheRunLastsAsLongAsTheSound) {
    constexpr int kSamplesPerTick = 92;
    Bytes file = SoundHeader(22050, 1, 16, {});
    const struct {
        uint32_t time;
        uint16_t colour;
    } slides[] = {{0, 0x7C00}, {16, 0x03E0}, {40, 0x001F}};
    for (const auto& slide : slides) file = Join({file, Slide(slide.time, SolidImag(slide.colour))});
    for (uint32_t time = 0; time < 48; time += 8)
        file = Join({file, SampleChunk(time, Pcm16Bytes(std::vector<int16_t>(8 * kSamplesPerTick, 500)))});
    dir_.Write("show.stream", file);
    Start("show.stream");
    ASSERT_NE(PlaybackPart().Frames(), nullptr);
    Action("realSpeedAction")->setChecked(true);
    // As the panel's words hold them: 0x00RRGGBB, five bits a colour shifted up by three.
    const auto slide = [&slides](int k) {
        const uint32_t c = slides[k].colour;
        return std::vector<uint32_t>(4, ((c >> 10 & 31) << 19) | ((c >> 5 & 31) << 11) | ((c & 31) << 3));
    };
    EXPECT_EQ(PanelWords(), slide(0));

    Click("playButton");
    ASSERT_EQ(device_->starts, 1);
    EXPECT_EQ(device_->firstFrame, 0);
    EXPECT_EQ(device_->rate, 22050);
    const struct {
        double ticks;  // the sink's position
        int shown;     // -1: nothing drawn yet
    } steps[] = {{0, -1}, {15.9, -1}, {16.1, 1}, {39.9, 1}, {40.1, 2}, {47.9, 2}};
    for (const auto& step : steps) {
        device_->position = step.ticks * kTick;
        Tick();
        if (step.shown >= 0) {
            EXPECT_EQ(Words(PlaybackPart().OffscreenBitmap()), slide(step.shown)) << step.ticks;
        }
        // The last slide stays while the sound plays on.
        EXPECT_TRUE(PlaybackPart().Controller().Playing()) << step.ticks;
    }
    device_->position = 48.1 * kTick;
    Tick();
    EXPECT_FALSE(PlaybackPart().Controller().Playing());
    EXPECT_FALSE(device_->playing);
    EXPECT_EQ(PanelWords(), slide(2));

    // From the slide shown a run starts with that slide's sound; "X" stops both.
    Click("stepButton");  // back to the first slide
    Click("stepButton");
    Click("playButton");
    EXPECT_EQ(device_->firstFrame, 16 * kSamplesPerTick);
    device_->position = (40.1 - 16) * kTick;
    Tick();
    EXPECT_EQ(Words(PlaybackPart().OffscreenBitmap()), slide(2));
    Click("stopButton");
    EXPECT_FALSE(device_->playing);
    EXPECT_FALSE(PlaybackPart().Controller().Playing());

    // "NoDelay" keeps its meaning: one slide a tick, silently.
    const int starts = device_->starts;
    Check("noDelayCheck")->setChecked(true);
    Click("playButton");
    Tick();
    EXPECT_EQ(Words(PlaybackPart().OffscreenBitmap()), slide(0));
    EXPECT_EQ(device_->starts, starts);
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(RealSpeedTest, AnimationsWithoutSoundKeepTheirOwnPaceByTheClock) {
    // Three frames of a SANM channel, 12 stream ticks (50 ms) apart.
    dir_.Write("spin.sanim", Join({SanmCcb(0, 0), SanmFrameChunk(0, 0, 0x7C00), SanmFrameChunk(12, 0, 0x03E0),
                                   SanmFrameChunk(24, 0, 0x001F, 12)}));
    Start("spin.sanim");
    ASSERT_NE(PlaybackPart().Frames(), nullptr);
    Action("realSpeedAction")->setChecked(true);
    QElapsedTimer elapsed;
    elapsed.start();
    Click("playButton");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !PlaybackPart().Controller().Playing(); }, 5000));
    // Frames 1 and 2 each came after 50 ms, and the last stayed its 50 ms.
    EXPECT_GE(elapsed.elapsed(), 3 * 50 - 5);
    EXPECT_EQ(window_->shownPicture()->pixels()[0], Rgb555To888(0x001F));
    EXPECT_EQ(device_->starts, 0);
    EXPECT_EQ(LogCount(kNoDevice), 0);
}

TEST_F(RealSpeedTest, ACursorFollowsThePlayingSoundOverItsWaveformAndIsNeverSaved) {
    // 400 frames at 8000 Hz: 0.05 s, 1.25 frames a column.
    dir_.Write("tone.aiff", AiffFile("AIFF", {CommChunk(1, 400, 16, Extended(8000)),
                                              SsndChunk(Pcm16Bytes(std::vector<int16_t>(400, 32767)))}));
    Start("tone.aiff");
    const auto whiteColumns = [this] {
        const QImage shown = Panel()->grab().toImage();
        std::vector<int> columns;
        for (int x = 0; x < 320; ++x) {
            int white = 0;
            for (int y = 0; y < 240; ++y) white += (shown.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu;
            if (white == 240) columns.push_back(x);
        }
        return columns;
    };
    EXPECT_TRUE(whiteColumns().empty());
    Click("playButton");
    EXPECT_EQ(whiteColumns(), std::vector<int>{0});
    const struct {
        double seconds;
        int column;
    } steps[] = {{0.0125, 80}, {0.025, 160}, {0.0499, 319}};
    for (const auto& step : steps) {
        device_->position = step.seconds;
        Tick();
        EXPECT_EQ(whiteColumns(), std::vector<int>{step.column}) << step.seconds;
    }
    Action("saveAction")->trigger();
    const std::vector<uint32_t> plain = FullScaleWaveform(1);
    EXPECT_EQ(ReadAll(Path("tone.aiff.bmp")), EncodeBmp(320, 240, plain.data()));
    // At the sound's end the cursor goes; "X" takes it away at once.
    device_->position = 0.0501;
    Tick();
    EXPECT_TRUE(whiteColumns().empty());
    EXPECT_FALSE(device_->playing);
    Click("playButton");
    device_->position = 0.025;
    Tick();
    EXPECT_EQ(whiteColumns(), std::vector<int>{160});
    Click("stopButton");
    EXPECT_TRUE(whiteColumns().empty());
    EXPECT_TRUE(errors_.isEmpty());
}

}  // namespace
}  // namespace tarnwick::testing
