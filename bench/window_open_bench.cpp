// Selecting a slide show in the window's file list until its first slide is shown: 100
// slides with their sound, beside the same show cut to its first slide and that slide's IMAG
// alone; and the same selections with everything the window does afterwards, until it rests.
// Runs on the off-screen platform, in the tick benchmark's program.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "picture_fixtures.h"
#include "slide_show.h"
#include "support/temp_dir.h"
#include "ui/file_list.h"
#include "ui/main_window.h"
#include "window_parts.h"

namespace tarnwick {
namespace {

// A window listing a folder of the three files and an empty one to select in between.
class SlideWindow {
public:
    SlideWindow() {
        dir_.Write("show100.stream", bench::SlideShowFile(100, true));
        dir_.Write("show1.stream", bench::SlideShowFile(1, true));
        dir_.Write("slide.imag", bench::SlidePictureFile());
        dir_.Write("empty", {});
        const std::filesystem::path start = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        window_ = std::make_unique<MainWindow>();
        window_->show();
        std::filesystem::current_path(start);
        files_ = testing::FindPart<FileList>(*window_, "fileList");
        Select("empty");
        Settle("");
    }
    void Select(const char* name) {
        const QList<QListWidgetItem*> found = files_->findItems(QString::fromLatin1(name), Qt::MatchExactly);
        if (found.size() != 1) throw std::runtime_error(std::string("the window does not list ") + name);
        files_->setCurrentItem(found.front());
    }
    // Until the window rests after a selection: whatever it does once the picture is shown
    // is done when the status line says `status`.
    void Settle(const char* status) const {
        QElapsedTimer waited;
        waited.start();
        while (!Status().contains(QString::fromLatin1(status))) {
            if (waited.elapsed() > 5000) throw std::runtime_error("the window never says " + std::string(status));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        QCoreApplication::processEvents();
    }
    bool SlideShown() const { return window_->shownPicture() && window_->shownPicture()->width() == bench::kWidth; }
    QString Status() const { return testing::FindPart<QLabel>(*window_, "statusLabel")->text(); }

private:
    testing::TempDir dir_;
    std::unique_ptr<MainWindow> window_;
    FileList* files_ = nullptr;
};

// `settled`: the time runs on until the window rests, so that what it does after showing
// the slide counts too.
void SelectFile(benchmark::State& state, const char* name, const char* status, bool settled) {
    SlideWindow window;
    window.Select(name);
    window.Settle(status);
    if (!window.SlideShown()) return state.SkipWithError("the slide is not shown");
    for (auto _ : state) {
        state.PauseTiming();
        window.Select("empty");
        window.Settle("");
        state.ResumeTiming();
        window.Select(name);
        if (settled) window.Settle(status);
        if (!window.SlideShown()) return state.SkipWithError("the slide is not shown");
        if (settled) continue;
        state.PauseTiming();
        window.Settle(status);
        state.ResumeTiming();
    }
}

void SelectSlideShow100(benchmark::State& state) { SelectFile(state, "show100.stream", "frame 1 of 100", false); }
void SelectSlideShow1(benchmark::State& state) { SelectFile(state, "show1.stream", "frame 1 of 1", false); }
void SelectSlidePicture(benchmark::State& state) { SelectFile(state, "slide.imag", "IMAG", false); }
void SelectSlideShow100Settled(benchmark::State& state) { SelectFile(state, "show100.stream", "frame 1 of 100", true); }
void SelectSlideShow1Settled(benchmark::State& state) { SelectFile(state, "show1.stream", "frame 1 of 1", true); }
BENCHMARK(SelectSlideShow100)->Unit(benchmark::kMicrosecond);
BENCHMARK(SelectSlideShow1)->Unit(benchmark::kMicrosecond);
BENCHMARK(SelectSlidePicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(SelectSlideShow100Settled)->Unit(benchmark::kMicrosecond);
BENCHMARK(SelectSlideShow1Settled)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarnwick
