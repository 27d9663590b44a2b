// What a user sees when previewing pictures in the window: the time from selecting a file in
// the file list to its picture painted, for the sample disc's picture folder inside its CHD
// and for a folder on disk holding the same files. Cold is the first preview of a file whose
// bytes no cache holds; stepping goes down the whole list one file at a time, as the arrow
// key does, with the pause a user leaves between two steps taken out of the timing.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "ui/file_list.h"
#include "ui/main_window.h"
#include "window_parts.h"

namespace tarnwick {
namespace {

using testing::TempDir;

std::filesystem::path SampleDisc() {
    return std::filesystem::path(TARNWICK_SAMPLES_DIR).parent_path() / "disc" / "Sampler.chd";
}

// The files of the disc's picture folder, by the peer tool's listing.
std::vector<std::string> PictureNames() {
    std::ifstream list(SampleDisc().parent_path() / "Sampler.list");
    const std::string folder = "Samples/Pictures/";
    std::vector<std::string> names;
    for (std::string line; std::getline(list, line);)
        if (const std::size_t at = line.find(folder); at != std::string::npos && line[0] != 'd')
            names.push_back(line.substr(at + folder.size()));
    return names;
}

// A window showing the picture folder, inside the CHD or copied to disk.
class PreviewWindow {
public:
    explicit PreviewWindow(bool inChd) {
        if (!std::filesystem::exists(SampleDisc())) throw std::runtime_error("the sample disc is not beside the project");
        for (const std::string& name : PictureNames())
            std::filesystem::copy_file(std::filesystem::path(TARNWICK_SAMPLES_DIR) / name, disk_.path() / name);
        std::filesystem::create_directory(elsewhere_.path() / "empty");
        folder_ = inChd ? QString::fromStdString(SampleDisc().string()) + ":/Samples/Pictures"
                        : QString::fromStdString(disk_.path().string());
        window_.show();
    }

    // Shows the folder afresh: an image is opened anew, so no hunk of it is cached.
    void Reopen() {
        window_.openPath(QString::fromStdString((elsewhere_.path() / "empty").string()));
        window_.openPath(folder_);
        Settle();
    }
    int Count() const { return List()->count(); }
    int Row(const char* name) const { return List()->row(List()->findItems(name, Qt::MatchExactly).value(0)); }
    // Selects the file at `row` and paints the window, as a click and the next paint do.
    void Show(int row) {
        List()->setCurrentRow(row);
        window_.repaint();
    }
    bool Shows(int row) const { return window_.windowTitle().endsWith(List()->item(row)->text()); }
    // What a user's pause between two steps lets the window do.
    void Settle() {
        QCoreApplication::processEvents();
        QThread::msleep(30);
        QCoreApplication::processEvents();
    }

private:
    FileList* List() const { return testing::FindPart<FileList>(window_, "fileList"); }

    TempDir disk_, elsewhere_;
    QString folder_;
    MainWindow window_;
};

const char* Where(const benchmark::State& state) { return state.range(0) == 1 ? "in the CHD" : "from a folder"; }

// The first preview of the 153 KB picture Sky.img after the folder opens.
void PreviewCold(benchmark::State& state) {
    PreviewWindow window(state.range(0) == 1);
    window.Reopen();
    const int row = window.Row("Sky.img");
    for (auto _ : state) {
        state.PauseTiming();
        window.Reopen();
        state.ResumeTiming();
        window.Show(row);
    }
    if (!window.Shows(row)) state.SkipWithError("the window does not show the file selected");
    state.SetLabel(Where(state));
}
BENCHMARK(PreviewCold)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One step down the list, from its first file to its last, then from the first again.
void PreviewStepping(benchmark::State& state) {
    PreviewWindow window(state.range(0) == 1);
    int row = window.Count();
    for (auto _ : state) {
        state.PauseTiming();
        if (row == window.Count()) {
            window.Reopen();
            row = 1;
        }
        window.Settle();
        state.ResumeTiming();
        window.Show(row);
        state.PauseTiming();
        if (!window.Shows(row++)) state.SkipWithError("the window does not show the file selected");
        state.ResumeTiming();
    }
    state.SetLabel(Where(state));
}
BENCHMARK(PreviewStepping)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarnwick
