// Frames per second of the whole stream path (chunk walk, file reads, Cinepak decoding)
// on FFmpeg's 320x240 clip of 100 frames wrapped in a 3DO stream file laid out like the
// development kit's (film header, frame chunks, FILL chunks up to every 32 KiB block),
// beside decoding the same frames from memory.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cinepak_clip.h"
#include "stream/cinepak.h"
#include "stream/film_stream.h"
#include "stream/stream_builder.h"

namespace {

using tarnwick::testing::Bytes;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr std::size_t kBlock = 32768;

// The clip and its stream file, which lives in a temporary folder until the program ends.
struct StreamClip {
    tarnwick::bench::CinepakClip clip;
    std::filesystem::path dir;
    std::string path;
    std::string error;

    StreamClip() : clip(tarnwick::bench::MakeCinepakClip()) {
        if (clip.frames.empty()) {
            error = clip.error;
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-stream-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            error = "cannot make a temporary folder";
            return;
        }
        dir = pattern;
        path = (dir / "clip.str").string();
        std::ofstream out(path, std::ios::binary);
        const Bytes file = Layout();
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!out) error = "cannot write the stream file";
    }
    ~StreamClip() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }

    // A frame chunk never crosses a block boundary: a FILL chunk takes the rest of the block.
    Bytes Layout() const {
        Bytes file = tarnwick::testing::FilmHeader(kWidth, kHeight, static_cast<int32_t>(clip.frames.size()));
        for (const std::vector<uint8_t>& frame : clip.frames) {
            const Bytes chunk = tarnwick::testing::FilmFrame(frame, 6);
            const std::size_t room = kBlock - file.size() % kBlock;
            if (chunk.size() > room && room >= 8)
                file = tarnwick::testing::Join({file, tarnwick::testing::StreamChunk("FILL", Bytes(room - 8, 0))});
            file.insert(file.end(), chunk.begin(), chunk.end());
        }
        return file;
    }
};

const StreamClip& TheStream() {
    static const StreamClip stream;
    return stream;
}

void ReportFrameRate(benchmark::State& state, std::size_t frames) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * frames));
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * frames), benchmark::Counter::kIsRate);
}

// One pass over the file per iteration: every frame once and the call that wraps back
// onto the film header.
void BM_NextStreamFrame(benchmark::State& state) {
    const StreamClip& stream = TheStream();
    if (!stream.error.empty()) return state.SkipWithError(stream.error.c_str());
    tarnwick::Result<tarnwick::FilmStream> film = tarnwick::FilmStream::Open(stream.path);
    if (!film) return state.SkipWithError("the stream does not open");
    const std::size_t frames = stream.clip.frames.size();
    for (auto _ : state) {
        std::size_t decoded = 0;
        for (std::size_t call = 0; call <= frames; ++call) decoded += film->Next().ok();
        if (decoded != frames) state.SkipWithError("a frame did not decode");
        benchmark::DoNotOptimize(film->picture().pixels());
    }
    ReportFrameRate(state, frames);
}
BENCHMARK(BM_NextStreamFrame)->Unit(benchmark::kMicrosecond);

// The decoder alone on the same frames, already in memory.
void BM_DecodeFromMemory(benchmark::State& state) {
    const StreamClip& stream = TheStream();
    if (!stream.error.empty()) return state.SkipWithError(stream.error.c_str());
    std::vector<uint32_t> picture(kWidth * kHeight);
    tarnwick::CinepakDecoder decoder;
    for (auto _ : state) {
        for (const std::vector<uint8_t>& frame : stream.clip.frames) {
            if (!decoder.DecodeFrame(frame.data(), frame.size(), picture.data(), kWidth, kHeight))
                state.SkipWithError("a frame did not decode");
        }
        benchmark::DoNotOptimize(picture.data());
    }
    ReportFrameRate(state, stream.clip.frames.size());
}
BENCHMARK(BM_DecodeFromMemory)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
