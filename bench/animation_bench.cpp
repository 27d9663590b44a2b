// The animation decoders beside the same copy as the pictures: one frame of a streamed cel
// animation and one slide of a slide show, each from its stream file to its picture; slide
// shows opened and told; and the real sample animations stepped whole through their frame
// sequences.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/byte_source.h"
#include "formats/cel_builder.h"
#include "formats/cel_picture.h"
#include "load/frame_sequence.h"
#include "load/loader.h"
#include "picture_fixtures.h"
#include "slide_show.h"
#include "stream/join.h"
#include "stream/sanm.h"
#include "support/temp_dir.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::bench;

using Chunk = std::vector<uint8_t>;

// A stream chunk: tag, size, stream time, channel, subtype, then the fields.
Chunk StreamChunk(const char* tag, const char* subtype, const Chunk& fields) {
    Chunk out;
    testing::AppendTag(out, tag);
    testing::AppendBE32(out, static_cast<uint32_t>(20 + fields.size()));
    testing::AppendBE32(out, 0);  // time
    testing::AppendBE32(out, 0);  // channel
    testing::AppendTag(out, subtype);
    out.insert(out.end(), fields.begin(), fields.end());
    return out;
}

Chunk Words(std::initializer_list<uint32_t> words) {
    Chunk out;
    for (uint32_t w : words) testing::AppendBE32(out, w);
    return out;
}

void Append(Chunk& out, const Chunk& more) { out.insert(out.end(), more.begin(), more.end()); }

// A streamed animation of two frames, each the 8-bit packed cel of the picture benchmarks:
// the header, the cel's control block, then frames carrying its palette and pixel chunks.
Chunk SanmStreamFile() {
    const Chunk cel = Bytes(Cel(8, true, false));
    constexpr std::size_t kCcbWordsAt = 12, kCcbEnd = 80;  // "CCB ", size, version, 17 words
    Chunk file = StreamChunk("SANM", "AHDR", Words({0, 3, 2, 12}));
    Append(file, StreamChunk("SANM", "ACCB", {cel.begin() + kCcbWordsAt, cel.begin() + kCcbEnd}));
    Chunk frame = Words({0});  // duration: from the header's rate
    frame.insert(frame.end(), cel.begin() + kCcbEnd, cel.end());
    for (int i = 0; i < 2; ++i) Append(file, StreamChunk("SANM", "FRME", frame));
    return file;
}

// One frame of the streamed animation, from the file to its picture.
void BM_SanmFrame_8bitCodedPacked(benchmark::State& state) {
    const testing::TempDir dir;
    const Chunk bytes = SanmStreamFile();
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(dir.Write("a.sanim", bytes));
    const Result<SanmStream> stream = source ? ReadSanm(**source) : Result<SanmStream>(source.error());
    if (!stream || stream->FrameCount() != 2) {
        state.SkipWithError("the animation did not read");
        return;
    }
    for (auto _ : state) {
        const Result<FileImage> cel = SanmFrameCel(**source, *stream, stream->channels[0].frames[1]);
        const Result<Picture> frame = cel ? PictureOfCel(*cel) : Result<Picture>(cel.error());
        if (!frame) state.SkipWithError("the frame did not decode");
        else benchmark::DoNotOptimize(frame->pixels()[0]);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

// One slide, its pieces joined from the file and the IMAG decoded.
void BM_Slide_16bit(benchmark::State& state) {
    const testing::TempDir dir;
    const Chunk bytes = SlideShowFile(1, false);
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(dir.Write("a.stream", bytes));
    if (!source) {
        state.SkipWithError("the stream did not open");
        return;
    }
    for (auto _ : state) {
        JoinedIndex joined(**source, MakeTag("IMAG"));
        const Result<std::vector<uint8_t>> data = joined.Reach(0) ? ReadJoinedData(**source, joined[0])
                                                                  : Result<std::vector<uint8_t>>(MakeError(ErrorCode::BadData, "no slide"));
        const Result<Picture> slide = data ? PictureOfImag(*data) : Result<Picture>(data.error());
        if (!slide) state.SkipWithError("the slide did not decode");
        else benchmark::DoNotOptimize(slide->pixels()[0]);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

// Opening a slide show of N slides until its first slide is at hand, beside the same
// show of one slide and that slide's IMAG as a file of its own: the later slides are
// neither read nor counted.
void BM_OpenSlideShow(benchmark::State& state) {
    const testing::TempDir dir;
    const auto slides = static_cast<std::size_t>(state.range(0));
    const std::string path = dir.Write("show.stream", SlideShowFile(static_cast<int>(slides), false));
    Result<LoadedFile> counted = LoadResourceFile(path);
    if (!counted || !counted->frames || counted->frames->FrameCount() != slides)
        return state.SkipWithError("the slide show did not open with every slide");
    for (auto _ : state) {
        Result<LoadedFile> show = LoadResourceFile(path);
        if (!show || !show->frames || show->picture.empty()) return state.SkipWithError("the slide show did not open");
        benchmark::DoNotOptimize(show->picture.pixels());
    }
}
BENCHMARK(BM_OpenSlideShow)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_OpenSlidePicture(benchmark::State& state) {
    const testing::TempDir dir;
    const std::string path = dir.Write("slide.imag", SlidePictureFile());
    for (auto _ : state) {
        Result<LoadedFile> picture = LoadResourceFile(path);
        if (!picture) return state.SkipWithError("the picture did not open");
        benchmark::DoNotOptimize(picture->picture.pixels());
    }
}
BENCHMARK(BM_OpenSlidePicture)->Unit(benchmark::kMicrosecond);

// What `info` does with a slide show of N slides and their sound: every slide counted, the
// sound's length measured.
void BM_DescribeSlideShow(benchmark::State& state) {
    const testing::TempDir dir;
    const std::string path = dir.Write("show.stream", SlideShowFile(static_cast<int>(state.range(0)), true));
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    if (!source) return state.SkipWithError("the slide show did not open");
    for (auto _ : state) {
        Result<FileDescription> told = DescribeFile(*source);
        if (!told || told->frames != state.range(0) || !told->sound) return state.SkipWithError("the slide show was not told");
        benchmark::DoNotOptimize(told->frames);
    }
}
BENCHMARK(BM_DescribeSlideShow)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

// A real animation opened and stepped through every frame of every sequence it holds;
// per_frame is the time a frame takes, opening included.
void StepWholeFile(benchmark::State& state, const char* name) {
    const std::string path = testing::SamplePath(name);
    if (path.empty()) {
        state.SkipWithError("the sample is not present");
        return;
    }
    std::size_t frames = 0;
    for (auto _ : state) {
        Result<std::vector<std::unique_ptr<FrameSequence>>> sequences = OpenFrameSequences(path);
        if (!sequences) {
            state.SkipWithError("the file did not open");
            return;
        }
        frames = 0;
        for (const std::unique_ptr<FrameSequence>& sequence : *sequences) {
            for (std::size_t i = 0; i < sequence->FrameCount(); ++i, ++frames) {
                const Result<Frame> frame = sequence->Next();
                if (!frame) {
                    state.SkipWithError("a frame did not decode");
                    return;
                }
                benchmark::DoNotOptimize(frame->picture.pixels()[0]);
            }
        }
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["per_frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Sequences_GlobeAnim(benchmark::State& state) { StepWholeFile(state, "globe.anim"); }
void BM_Sequences_CountSanim(benchmark::State& state) { StepWholeFile(state, "count.sanim"); }

BENCHMARK(BM_SanmFrame_8bitCodedPacked);
BENCHMARK(BM_Slide_16bit);
BENCHMARK(BM_Sequences_GlobeAnim)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sequences_CountSanim)->Unit(benchmark::kMicrosecond);

}  // namespace
