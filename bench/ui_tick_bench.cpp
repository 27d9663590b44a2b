// One playback tick of the window on a 320x240 stream: decoding the frame, copying it into
// the off-screen bitmap and painting it where the panel sits; at the frames' pace and at
// real speed with sound. Runs on the off-screen platform.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <limits>

#include "audio/sound_builder.h"
#include "cinepak_clip.h"
#include "fake_sound_output.h"
#include "stream/stream_builder.h"
#include "support/temp_dir.h"
#include "ui/application.h"
#include "ui/file_playback.h"
#include "ui/main_window.h"
#include "ui/real_speed_player.h"
#include "window_parts.h"

namespace tarnwick {
namespace {

using testing::TempDir;

// Made once: every benchmark sets up its window again for each of its runs, and FFmpeg takes
// a while over the clip.
const bench::CinepakClip& Clip() {
    static const bench::CinepakClip clip = bench::MakeCinepakClip();
    return clip;
}

// A frame's stream time: the clip's frames are 8 ticks apart, about 30 a second.
constexpr uint32_t kTicksPerFrame = 8;
constexpr double kFrameSeconds = kTicksPerFrame * 184 / 44100.0;
// 8 ticks of 22050 Hz sound.
constexpr std::size_t kSamplesPerFrame = kTicksPerFrame * 92;

// The duration field of a frame chunk built by TimedFrame.
constexpr std::size_t kFrameDurationAt = 20;

// A window playing a 320x240 stream, each frame with its stretch of 16-bit stereo sound.
// At the frames' pace it never stops by itself (the header claims more frames than any
// run shows); at real speed the sound device is a stand-in whose position the benchmark
// moves. With `waiting`, every frame stays longer than any run.
class PlayingWindow {
public:
    explicit PlayingWindow(bool realSpeed, bool waiting = false) {
        const bench::CinepakClip& clip = Clip();
        if (clip.frames.empty()) throw std::runtime_error(clip.error);
        testing::Bytes file = testing::Join({testing::FilmHeader(320, 240, std::numeric_limits<int32_t>::max()),
                                             testing::SoundHeader(22050, 2, 16, {})});
        const testing::Bytes sound(kSamplesPerFrame * 2 * 2, 0x11);
        uint32_t time = 0;
        for (const auto& frame : clip.frames) {
            testing::Bytes chunk = testing::TimedFrame(time, frame);
            if (waiting) {
                const testing::Bytes longest = testing::Be32(static_cast<uint32_t>(std::numeric_limits<int32_t>::max()));
                std::copy(longest.begin(), longest.end(), chunk.begin() + kFrameDurationAt);
            }
            file = testing::Join({file, testing::SampleChunk(time, sound), chunk});
            time += kTicksPerFrame;
        }
        path_ = dir_.Write("clip", file);
        playback_->UseSoundOutput(std::make_unique<testing::FakeSoundOutput>(device_));
        window_.show();
        window_.openPath(QString::fromStdString(path_));
        if (!playback_->Stream())
            throw std::runtime_error("the benchmark stream does not open");
        NoDelay(!realSpeed);
        testing::FindPart<QAction>(window_, "realSpeedAction")->setChecked(realSpeed);
        Play();
        if (realSpeed && !device_->playing) throw std::runtime_error("the run at real speed has no sound");
    }
    const FilePlayback& Playback() const { return *playback_; }
    const std::string& Path() const { return path_; }
    // Starts a run as the play button does; ticks come from the benchmark loop only.
    void Play() {
        testing::FindPart<QPushButton>(window_, "playButton")->click();
        timer_->stop();
    }
    void Tick() { testing::FireTimer(*timer_); }
    void Repaint() { window_.centralWidget()->repaint(8, 8, 320, 240); }
    void NoDelay(bool on) { testing::FindPart<QCheckBox>(window_, "noDelayCheck")->setChecked(on); }
    testing::FakeSoundDevice& Device() { return *device_; }

private:
    TempDir dir_;
    std::string path_;
    std::shared_ptr<testing::FakeSoundDevice> device_ = std::make_shared<testing::FakeSoundDevice>();
    MainWindow window_;
    FilePlayback* playback_ = testing::FindPart<FilePlayback>(window_, "filePlayback");
    QTimer* timer_ = testing::FindPart<QTimer>(window_, "playbackTimer");
};

void AdvancingTick(benchmark::State& state) {
    PlayingWindow window(false);
    for (auto _ : state) {
        window.Tick();
        window.Repaint();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AdvancingTick)->Unit(benchmark::kMicrosecond);

// The decoding alone, for comparison.
void NextFrameOnly(benchmark::State& state) {
    PlayingWindow window(false);
    Result<FilmStream> stream = FilmStream::Open(window.Path());
    if (!stream) throw std::runtime_error("the benchmark stream does not open");
    for (auto _ : state) benchmark::DoNotOptimize(stream->Next().ok());
}
BENCHMARK(NextFrameOnly)->Unit(benchmark::kMicrosecond);

// A tick that waits out a frame's duration.
void WaitingTick(benchmark::State& state) {
    PlayingWindow window(false, true);
    window.NoDelay(false);
    for (auto _ : state) window.Tick();
}
BENCHMARK(WaitingTick)->Unit(benchmark::kMicrosecond);

// At real speed with sound, each tick the sound has moved on by one frame: the sound clock
// is read, the due frame found, decoded, copied and painted.
void AdvancingTickWithSound(benchmark::State& state) {
    PlayingWindow window(true);
    testing::FakeSoundDevice& device = window.Device();
    for (auto _ : state) {
        device.position += kFrameSeconds;
        window.Tick();
        window.Repaint();
        if (!window.Playback().Controller().Playing()) {  // the film is over: the next run starts from its first frame
            state.PauseTiming();
            window.Play();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AdvancingTickWithSound)->Unit(benchmark::kMicrosecond);

// At real speed with sound, a tick between two frames: only the clock is read.
void WaitingTickWithSound(benchmark::State& state) {
    PlayingWindow window(true);
    window.Device().position = kFrameSeconds / 2;
    for (auto _ : state) window.Tick();
}
BENCHMARK(WaitingTickWithSound)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarnwick

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    tarnwick::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
