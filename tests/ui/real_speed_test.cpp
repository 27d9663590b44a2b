// Playing films by their stream times with their sound, and sound files with theirs.

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "audio/sound_builder.h"
#include "core/bmp.h"
#include "fake_sound_output.h"
#include "stream/stream_builder.h"
#include "ui/log_view.h"
#include "ui/picture_panel.h"
#include "ui/real_speed_player.h"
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

Bytes Pcm16(const std::vector<int16_t>& samples) {
    Bytes bytes;
    for (int16_t sample : samples) {
        const Bytes word = Be16(static_cast<uint16_t>(sample));
        bytes.insert(bytes.end(), word.begin(), word.end());
    }
    return bytes;
}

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
            file = Join({file, SampleChunk(time, Pcm16(std::vector<int16_t>(kSamplesPerFrame, 1000))),
                         TimedFrame(time, GreyFrame(kWidth, kHeight, Level(k)))});
        }
        dir_.Write("film", file);
        StartWindow();
        window_->Player().SetOutput(std::make_unique<FakeSoundOutput>(device_));
        Select("film");
        ASSERT_TRUE(window_->openStream());
        window_->realSpeedAction->setChecked(true);
    }
    void Start(const QString& name) {
        StartWindow();
        window_->Player().SetOutput(std::make_unique<FakeSoundOutput>(device_));
        Select(name);
    }
    FilmPlayback& Playback() { return window_->openStream()->playback(); }
    int LogCount(const QString& line) { return window_->logView->Text().count(line); }

    std::shared_ptr<FakeSoundDevice> device_ = std::make_shared<FakeSoundDevice>();
};

TEST_F(RealSpeedTest, RealSpeedIsAnOptionThatStartsOff) {
    StartWindow();
    EXPECT_EQ(window_->optionsMenu->actions(), QList<QAction*>{window_->realSpeedAction});
    EXPECT_EQ(window_->realSpeedAction->text(), "Real speed with sound");
    EXPECT_TRUE(window_->realSpeedAction->isCheckable());
    EXPECT_FALSE(window_->realSpeedAction->isChecked());
}

TEST_F(RealSpeedTest, TheFrameShownIsTheOneTheSoundsPositionHasReached) {
    StartFilm();
    window_->playButton->click();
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
        window_->onTick();
        EXPECT_EQ(Playback().framesPlayed, step.framesPlayed) << step.position;
        if (step.shown >= 0) {
            EXPECT_EQ(Words(offscreenBitmap), Grey(step.shown)) << step.position;
        }
        EXPECT_TRUE(Playback().playing);
    }
    // At the end of the last frame the run is over, and the panel keeps that frame.
    device_->position = 32 * kTick + 1e-4;
    window_->onTick();
    EXPECT_FALSE(Playback().playing);
    EXPECT_FALSE(device_->playing);
    EXPECT_EQ(PanelWords(), Grey(3));
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(RealSpeedTest, ARunStartsWithTheSoundOfTheFrameShownAndXStopsBoth) {
    StartFilm();
    window_->stepButton->click();
    window_->playButton->click();
    EXPECT_EQ(device_->firstFrame, kSamplesPerFrame);  // frame 1's time
    device_->position = 8 * kTick + 1e-4;
    window_->onTick();
    EXPECT_EQ(Words(offscreenBitmap), Grey(2));
    window_->stopButton->click();
    EXPECT_FALSE(device_->playing);
    EXPECT_FALSE(Playback().playing);
    EXPECT_EQ(PanelWords(), Grey(2));

    // After the last frame a new run starts over from the first, as the frame walk wraps.
    window_->stepButton->click();
    window_->playButton->click();
    EXPECT_EQ(device_->firstFrame, 0);
    window_->onTick();
    EXPECT_EQ(Words(offscreenBitmap), Grey(0));
}

TEST_F(RealSpeedTest, WithoutASoundDeviceTheRunKeepsRealSpeedAndTheLogSaysSoOnce) {
    device_->present = false;
    StartFilm();
    for (int run = 0; run < 2; ++run) {
        QElapsedTimer elapsed;
        elapsed.start();
        window_->playButton->click();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Playback().playing; }, 5000));  // the window's own timer
        // From frame 0's time to the end of frame 3: 32 ticks, 0.13 s.
        EXPECT_GE(elapsed.elapsed(), 32 * kTick * 1000 - 5);
        EXPECT_EQ(PanelWords(), Grey(3));
        // The next run starts over from the first frame.
    }
    EXPECT_EQ(LogCount(kNoDevice), 1);
}

TEST_F(RealSpeedTest, DefaultPaceAndNoDelayLeaveTheSoundOff) {
    StartFilm();
    window_->realSpeedAction->setChecked(false);
    window_->playButton->click();
    window_->stopButton->click();
    window_->realSpeedAction->setChecked(true);
    window_->noDelayCheck->setChecked(true);
    window_->playButton->click();
    for (int k = 1; k <= 3; ++k) {
        window_->onTick();
        EXPECT_EQ(Words(offscreenBitmap), Grey(k));
    }
    EXPECT_EQ(device_->starts, 0);

    // Ticked during a run, "NoDelay" silences it and goes on one frame a tick.
    window_->noDelayCheck->setChecked(false);
    window_->stepButton->click();  // back to frame 0 (the walk wraps over the header)
    window_->stepButton->click();
    window_->playButton->click();
    ASSERT_TRUE(device_->playing);
    window_->noDelayCheck->setChecked(true);
    window_->onTick();
    EXPECT_FALSE(device_->playing);
    EXPECT_EQ(Words(offscreenBitmap), Grey(1));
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
                                              SsndChunk(Pcm16(std::vector<int16_t>(400, 32767)))}));
    dir_.Write("voice.stream", Join({SoundHeader(22050, 2, 16, {}), SampleChunk(0, Pcm16(stereo))}));
    Start("tone.aiff");
    for (const auto& [name, channels, rate] : {std::tuple{"tone.aiff", 1, 8000}, std::tuple{"voice.stream", 2, 22050}}) {
        SCOPED_TRACE(name);
        Select(name);
        EXPECT_EQ(PanelWords(), FullScaleWaveform(channels));
        EXPECT_FALSE(window_->openStream());
        for (const bool realSpeed : {false, true}) {
            window_->realSpeedAction->setChecked(realSpeed);
            const int starts = device_->starts;
            window_->playButton->click();
            EXPECT_EQ(device_->starts, starts + 1);
            EXPECT_EQ(device_->firstFrame, 0);
            EXPECT_EQ(device_->rate, rate);
            EXPECT_EQ(device_->channels, channels);
            EXPECT_TRUE(device_->playing);
            window_->stopButton->click();
            EXPECT_FALSE(device_->playing);
        }
        window_->saveAction->trigger();
        const std::vector<uint32_t> expected = FullScaleWaveform(channels);
        EXPECT_EQ(ReadAll(Path(std::string(name) + ".bmp")), EncodeBmp(320, 240, expected.data()));
    }
    EXPECT_TRUE(errors_.isEmpty());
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
    window_->Player().SetOutput(std::make_unique<FakeSoundOutput>(device_));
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
        window_->playButton->click();
        window_->stopButton->click();
    }
    EXPECT_EQ(LogCount(kNoDevice), 1);
}

}  // namespace
}  // namespace tarnwick::testing
