// One playback tick of the window on a 320x240 stream: decoding the frame, copying it into
// the off-screen bitmap and painting it where the panel sits. Runs on the off-screen platform.

#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QTimer>
#include <filesystem>
#include <limits>

#include "cinepak_clip.h"
#include "stream/stream_builder.h"
#include "stream/stream_reader.h"
#include "support/temp_dir.h"
#include "ui/Unit1.h"
#include "ui/application.h"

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
        form_.Timer1->stop();  // ticks come from the benchmark loop only
        form_.show();
        if (form_.ShowResourceFile(QString::fromStdString(path_)) != 0 || !streamstate.isOpen)
            throw std::runtime_error("the benchmark stream does not open");
        streamstate.frameLimit = std::numeric_limits<int32_t>::max();
        form_.NoDelay->setChecked(true);
        form_.Button2Click(nullptr);
    }
    TForm1& Form() { return form_; }

private:
    TempDir dir_;
    std::string path_;
    TForm1 form_;
};

void AdvancingTick(benchmark::State& state) {
    PlayingWindow window;
    TForm1& form = window.Form();
    for (auto _ : state) {
        form.Timer1Timer(form.Timer1);
        form.centralWidget()->repaint(8, 8, 320, 240);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AdvancingTick)->Unit(benchmark::kMicrosecond);

// The decoding alone, for comparison.
void NextFrameOnly(benchmark::State& state) {
    PlayingWindow window;
    for (auto _ : state) benchmark::DoNotOptimize(NextStreamFrame());
}
BENCHMARK(NextFrameOnly)->Unit(benchmark::kMicrosecond);

// A tick that waits out a frame's duration.
void WaitingTick(benchmark::State& state) {
    PlayingWindow window;
    TForm1& form = window.Form();
    form.NoDelay->setChecked(false);
    for (auto _ : state) {
        streamstate.delay = 1000;
        form.Timer1Timer(form.Timer1);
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
