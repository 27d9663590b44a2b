// One playback tick of the window on a 320x240 stream: decoding the frame, copying it into
// the off-screen bitmap and painting it where the panel sits. Runs on the off-screen platform.

#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QTimer>
#include <filesystem>
#include <limits>

#include "cinepak_clip.h"
#include "stream/stream_builder.h"
#include "support/temp_dir.h"
#include "ui/application.h"
#include "ui/main_window.h"

namespace tarnwick {
namespace {

using testing::TempDir;

// A window playing a 320x240 stream that never stops by itself.
class PlayingWindow {
public:
    PlayingWindow() {
        const bench::CinepakClip clip = bench::MakeCinepakClip();
        if (clip.frames.empty()) throw std::runtime_error(clip.error);
        testing::Bytes file = testing::FilmHeader(320, 240, 0);
        for (const auto& frame : clip.frames) {
            const testing::Bytes chunk = testing::FilmFrame(frame);
            file.insert(file.end(), chunk.begin(), chunk.end());
        }
        path_ = dir_.Write("clip", file);
        window_.playbackTimer->stop();  // ticks come from the benchmark loop only
        window_.show();
        if (window_.showResourceFile(QString::fromStdString(path_)) != 0 || !window_.openStream())
            throw std::runtime_error("the benchmark stream does not open");
        window_.openStream()->playback().frameLimit = std::numeric_limits<int32_t>::max();
        window_.noDelayCheck->setChecked(true);
        window_.onPlay();
    }
    MainWindow& Window() { return window_; }

private:
    TempDir dir_;
    std::string path_;
    MainWindow window_;
};

void AdvancingTick(benchmark::State& state) {
    PlayingWindow window;
    MainWindow& mainWindow = window.Window();
    for (auto _ : state) {
        mainWindow.onTick();
        mainWindow.centralWidget()->repaint(8, 8, 320, 240);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AdvancingTick)->Unit(benchmark::kMicrosecond);

// The decoding alone, for comparison.
void NextFrameOnly(benchmark::State& state) {
    PlayingWindow window;
    FilmStream& stream = *window.Window().openStream();
    for (auto _ : state) benchmark::DoNotOptimize(stream.Next().ok());
}
BENCHMARK(NextFrameOnly)->Unit(benchmark::kMicrosecond);

// A tick that waits out a frame's duration.
void WaitingTick(benchmark::State& state) {
    PlayingWindow window;
    MainWindow& mainWindow = window.Window();
    mainWindow.noDelayCheck->setChecked(false);
    for (auto _ : state) {
        mainWindow.openStream()->playback().delay = 1000;
        mainWindow.onTick();
    }
}
BENCHMARK(WaitingTick)->Unit(benchmark::kMicrosecond);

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
