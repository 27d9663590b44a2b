// How a film starts at real speed with sound in the window, driven by its own timer: the time
// from Space to the first new frame painted, and how far past its own time any frame of the
// first two seconds stays, on a stand-in sound device that begins playing only after a delay
// (0 or 200 ms). Runs on the off-screen platform over the sample NuPlayer.stream.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "fake_sound_output.h"
#include "support/temp_dir.h"
#include "ui/file_playback.h"
#include "ui/main_window.h"
#include "window_parts.h"

namespace tarnwick {
namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Two seconds of film after Space.
constexpr double kWatchedMilliseconds = 2000;

void FilmStart(benchmark::State& state) {
    const std::string path = testing::SamplePath("NuPlayer.stream");
    if (path.empty()) {
        state.SkipWithError("the samples are not beside the project");
        return;
    }
    double worstFirst = 0, worstLate = 0;
    for (auto _ : state) {
        auto device = std::make_shared<testing::FakeSoundDevice>();
        device->startDelay = static_cast<double>(state.range(0)) / 1000;
        MainWindow window;
        auto& playback = *testing::FindPart<FilePlayback>(window, "filePlayback");
        playback.UseSoundOutput(std::make_unique<testing::FakeSoundOutput>(device));
        window.show();
        window.openPath(QString::fromStdString(path));
        testing::FindPart<QAction>(window, "realSpeedAction")->setChecked(true);
        QCoreApplication::processEvents();

        const Clock::time_point space = Clock::now();
        testing::FindPart<QAction>(window, "playStopAction")->trigger();
        if (!device->playing) throw std::runtime_error("the film plays without sound");
        // When each frame was drawn, and where it stands in the film's own time.
        std::vector<double> drawnAt, filmAt;
        for (int32_t played = 0; MillisecondsBetween(space, Clock::now()) < kWatchedMilliseconds;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (playback.Controller().FramesPlayed() == played) continue;
            played = playback.Controller().FramesPlayed();
            drawnAt.push_back(MillisecondsBetween(space, Clock::now()));
            filmAt.push_back(static_cast<double>(playback.Position().Milliseconds()));
        }
        testing::FindPart<QAction>(window, "playStopAction")->trigger();
        if (drawnAt.size() < 2) throw std::runtime_error("the film did not play");
        const double first = drawnAt.front();
        double late = 0;
        for (std::size_t k = 1; k < drawnAt.size(); ++k)
            late = std::max(late, (drawnAt[k] - drawnAt[k - 1]) - (filmAt[k] - filmAt[k - 1]));
        worstFirst = std::max(worstFirst, first);
        worstLate = std::max(worstLate, late);
        state.SetIterationTime(first / 1000);
    }
    state.counters["first_frame_ms"] = worstFirst;
    state.counters["worst_hold_past_own_time_ms"] = worstLate;
}
BENCHMARK(FilmStart)->Arg(0)->Arg(200)->ArgName("device_start_ms")->UseManualTime()->Iterations(3)->Unit(
    benchmark::kMillisecond);

}  // namespace
}  // namespace tarnwick
