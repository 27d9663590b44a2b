// The thumbnail grid of the window over a folder given on the command line (a generated
// folder of mixed kinds: bench/thumbnail_bench.sh makes one), on the off-screen platform.
// Every run starts a new window, so nothing is decoded before View → Thumbnails:
//   FirstScreen  from the switch until every cell in sight shows its thumbnail (and, as
//                placeholders_median_ms, until the grid first shows with its placeholders);
//   WholeFolder  from the switch until the last cell does, the grid scrolled down a page
//                each time the cells in sight are done, as a reader of the folder would;
//   Scrolling    the grid scrolled by a wheel step every 16 ms from top to bottom while the
//                thumbnails arrive; longest_stall_ms is the longest the event loop went
//                without coming back to a zero timer, longest_busy_ms the processor time the
//                window's thread spent in that longest stretch of work (the rest of a stall
//                is time the system gave to other processes).
// The argument picks the window: 0 the classic size, 1 the size of the README's screenshot.
// Usage: tarnwick_bench_thumbnails [benchmark options] FOLDER

#include <benchmark/benchmark.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "core/heap.h"
#include "ui/application.h"
#include "ui/file_list.h"
#include "ui/main_window.h"
#include "ui/thumbnail_model.h"
#include "ui/thumbnail_view.h"

namespace tarnwick {
namespace {

QString folder;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class GridWindow {
public:
    explicit GridWindow(bool large) {
        const QDir listed(folder);
        const int files = static_cast<int>(listed.entryList(QDir::Files).size());
        window_.openPath(folder);
        if (large) window_.resize(1008, 752);
        window_.show();
        QElapsedTimer waited;
        waited.start();
        while (window_.findChild<FileList*>(QStringLiteral("fileList"))->count() < files) {
            if (waited.elapsed() > 10000) throw std::runtime_error("the folder was not listed");
            QCoreApplication::processEvents();
        }
    }
    void Switch() { window_.findChild<QAction*>(QStringLiteral("thumbnailsAction"))->trigger(); }
    ThumbnailView& Grid() { return *window_.findChild<ThumbnailView*>(QStringLiteral("thumbnailView")); }
    bool Decoded(int row) {
        return Grid().model()->index(row, 0).data(ThumbnailModel::StateRole).toInt() !=
               static_cast<int>(ThumbnailState::Pending);
    }
    bool InSightDecoded() {
        const auto [first, last] = Grid().RowsInSight();
        for (int row = first; row <= last; ++row)
            if (!Decoded(row)) return false;
        return true;
    }
    int Rows() { return Grid().model()->rowCount(); }
    // Until the cells in sight are done and painted.
    void AwaitInSight() {
        while (!InSightDecoded()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }

private:
    MainWindow window_;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void FirstScreen(benchmark::State& state) {
    int cells = 0;
    std::vector<double> placeholders, done;
    for (auto _ : state) {
        GridWindow window(state.range(0) != 0);
        const Clock::time_point start = Clock::now();
        window.Switch();
        QCoreApplication::processEvents();
        placeholders.push_back(SecondsSince(start) * 1e3);
        window.AwaitInSight();
        done.push_back(SecondsSince(start) * 1e3);
        state.SetIterationTime(done.back() / 1e3);
        const auto [first, last] = window.Grid().RowsInSight();
        cells = last - first + 1;
    }
    state.counters["cells_in_sight"] = cells;
    // Other processes on the machine make a few runs far slower than the rest.
    state.counters["median_ms"] = Median(done);
    state.counters["placeholders_median_ms"] = Median(placeholders);
}
BENCHMARK(FirstScreen)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void WholeFolder(benchmark::State& state) {
    int rows = 0;
    for (auto _ : state) {
        GridWindow window(state.range(0) != 0);
        rows = window.Rows();
        const Clock::time_point start = Clock::now();
        window.Switch();
        QScrollBar& bar = *window.Grid().verticalScrollBar();
        for (;;) {
            window.AwaitInSight();
            if (bar.value() == bar.maximum()) break;
            bar.setValue(bar.value() + window.Grid().viewport()->height());
        }
        state.SetIterationTime(SecondsSince(start));
        for (int row = 0; row < rows; ++row)
            if (!window.Decoded(row)) state.SkipWithError("a row was passed over");
    }
    state.counters["files"] = rows;
}
BENCHMARK(WholeFolder)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Processor time of the calling thread: a stall of the wall clock may be other processes'.
double ThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void Scrolling(benchmark::State& state) {
    double longest = 0, longestBusy = 0;
    for (auto _ : state) {
        GridWindow window(state.range(0) != 0);
        window.Switch();
        QWidget* viewport = window.Grid().viewport();
        QScrollBar& bar = *window.Grid().verticalScrollBar();
        QCoreApplication::processEvents();
        Clock::time_point last = Clock::now();
        double lastBusy = ThreadMilliseconds();
        QTimer loop;  // comes back whenever the event loop is idle
        QObject::connect(&loop, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            const double busy = ThreadMilliseconds();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            longestBusy = std::max(longestBusy, busy - lastBusy);
            last = now;
            lastBusy = busy;
        });
        QTimer wheel;
        wheel.setTimerType(Qt::PreciseTimer);
        QObject::connect(&wheel, &QTimer::timeout, [&] {
            const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
            QWheelEvent step(at, viewport->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &step);
        });
        loop.start(0);
        wheel.start(16);
        while (bar.value() < bar.maximum()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        wheel.stop();
        loop.stop();
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["longest_busy_ms"] = longestBusy;
}
BENCHMARK(Scrolling)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tarnwick

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    tarnwick::KeepFreedMemory();  // as the program's own main does
    tarnwick::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        fprintf(stderr, "Usage: %s [benchmark options] FOLDER\n", argv[0]);
        return 2;
    }
    tarnwick::folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
