// The window's longest stall while Convert Current Dir runs over 2,000 pictures: a 1 ms
// timer runs through the conversion, and the widest gap between two of its ticks is how
// long the window could not answer. The file list moves on a file every 20 ms meanwhile,
// as a user stepping through it would. Beside it, the whole conversion's time: what the
// window stalled for when the conversion ran on its own thread. Off-screen platform.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "core/picture.h"
#include "formats/cel_writer.h"
#include "support/temp_dir.h"
#include "ui/background_job.h"
#include "ui/file_list.h"
#include "ui/main_window.h"
#include "window_parts.h"

namespace tarnwick {
namespace {

constexpr int kFiles = 2000;

std::vector<uint8_t> SmallCel(int seed) {
    Picture picture = Picture::Allocate(64, 48, PixelOrder::RedLow).value();
    for (int32_t i = 0; i < 64 * 48; ++i) picture.pixels()[i] = static_cast<uint32_t>((i + seed) * 2654435761u) & 0x00F8F8F8u;
    return EncodeCel(picture, CelForm{16, true, true, false, false}).value();
}

void ConvertFolderStall(benchmark::State& state) {
    testing::TempDir dir;
    for (int i = 0; i < kFiles; ++i) dir.Write("pic" + std::to_string(10000 + i) + ".cel", SmallCel(i));
    const std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    auto window = std::make_unique<MainWindow>();
    window->show();
    std::filesystem::current_path(start);
    QCoreApplication::processEvents();
    auto* files = testing::FindPart<FileList>(*window, "fileList");
    auto* convert = testing::FindPart<QAction>(*window, "convertFolderAction");
    const auto* jobs = testing::FindPart<BackgroundJob>(*window, "backgroundJob");

    qint64 longest = 0, total = 0;
    for (auto _ : state) {
        QElapsedTimer run, sinceTick, sinceStep;
        qint64 widest = 0;
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            widest = std::max(widest, sinceTick.restart());
            if (sinceStep.elapsed() >= 20) {
                sinceStep.restart();
                files->setCurrentRow((files->currentRow() + 1) % files->count());
            }
        });
        run.start();
        sinceTick.start();
        sinceStep.start();
        ticks.start();
        convert->trigger();
        widest = std::max(widest, sinceTick.restart());
        while (jobs->Running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        ticks.stop();
        total = run.elapsed();
        longest = std::max(longest, widest);
    }
    state.counters["longest_stall_ms"] = static_cast<double>(longest);
    state.counters["conversion_ms"] = static_cast<double>(total);
}
BENCHMARK(ConvertFolderStall)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tarnwick
