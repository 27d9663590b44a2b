// Reading every sector of the sample disc's CHD through the sector source: the data track
// and the CD audio, each hunk decompressed and checked once. The image is opened anew in
// each iteration, so the figure includes reading the header, map and track list.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "disc/chd_image.h"
#include "disc/disc_image.h"
#include "load/loader.h"

namespace {

using namespace tarnwick;

std::string SampleChd() {
    const std::filesystem::path path = std::filesystem::path(TARNWICK_SAMPLES_DIR).parent_path() / "disc" / "Sampler.chd";
    return std::filesystem::exists(path) ? path.string() : std::string();
}

void BM_ChdReadAllSectors(benchmark::State& state) {
    const std::string path = SampleChd();
    if (path.empty()) {
        state.SkipWithError("the sample disc is not beside the project");
        return;
    }
    const uint32_t run = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> buffer(std::size_t{run} * kRawSectorBytes);
    int64_t bytes = 0;
    for (auto _ : state) {
        Result<std::unique_ptr<SectorSource>> source = OpenChdImage(path);
        if (!source) {
            state.SkipWithError(source.error().Message().c_str());
            return;
        }
        for (const DiscTrack& track : (*source)->Tracks())
            for (uint32_t first = 0; first < track.sectorCount; first += run) {
                const uint32_t count = std::min(run, track.sectorCount - first);
                const bool audio = track.kind == TrackKind::Audio;
                const Status s = audio ? (*source)->ReadAudioSectors(track, first, count, buffer.data())
                                       : (*source)->ReadDataSectors(first, count, buffer.data());
                if (!s) {
                    state.SkipWithError(s.error().Message().c_str());
                    return;
                }
                bytes += int64_t{count} * (audio ? kRawSectorBytes : kDataSectorBytes);
                benchmark::DoNotOptimize(buffer.data());
            }
    }
    state.SetBytesProcessed(bytes);
}
// One sector at a time, as a file system walk reads; and runs of 64, as an extraction does.
BENCHMARK(BM_ChdReadAllSectors)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_ChdOpen(benchmark::State& state) {
    const std::string path = SampleChd();
    if (path.empty()) {
        state.SkipWithError("the sample disc is not beside the project");
        return;
    }
    for (auto _ : state) {
        Result<std::unique_ptr<SectorSource>> source = OpenChdImage(path);
        benchmark::DoNotOptimize(source.ok());
    }
}
BENCHMARK(BM_ChdOpen)->Unit(benchmark::kMicrosecond);

// Previewing a picture as the window does the first time it is selected, from the sample
// folder and from inside the sample CHD, side by side. The image is opened anew each time,
// so no hunk is cached from the iteration before.
const char* const kPreviewed[] = {"Cockpit.cel", "Sky.img", "bars_z24.imag"};

void BM_PreviewFromFolder(benchmark::State& state) {
    const std::string path = std::string(TARNWICK_SAMPLES_DIR) + "/" + kPreviewed[state.range(0)];
    state.SetLabel(kPreviewed[state.range(0)]);
    for (auto _ : state) {
        Result<LoadedFile> loaded = LoadResourceFile(path);
        if (!loaded) {
            state.SkipWithError(loaded.error().Message().c_str());
            return;
        }
        benchmark::DoNotOptimize(loaded->picture.pixels());
    }
}
BENCHMARK(BM_PreviewFromFolder)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_PreviewInChd(benchmark::State& state) {
    const std::string path = SampleChd();
    if (path.empty()) {
        state.SkipWithError("the sample disc is not beside the project");
        return;
    }
    const std::string inside = std::string("/Samples/Pictures/") + kPreviewed[state.range(0)];
    state.SetLabel(kPreviewed[state.range(0)]);
    for (auto _ : state) {
        Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(path);
        Result<std::shared_ptr<ByteSource>> source = image ? (*image)->OpenFile(inside) : Result<std::shared_ptr<ByteSource>>(image.error());
        Result<LoadedFile> loaded = source ? LoadResourceFile(*source) : Result<LoadedFile>(source.error());
        if (!loaded) {
            state.SkipWithError(loaded.error().Message().c_str());
            return;
        }
        benchmark::DoNotOptimize(loaded->picture.pixels());
    }
}
BENCHMARK(BM_PreviewInChd)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
