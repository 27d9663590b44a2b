// Decoding speed of the Cinepak decoder on a 320x240 clip of 100 frames (a key frame every
// 10, three strips) that FFmpeg encodes at start-up, side by side with libavcodec's
// decoder when it is built in. Each decoder writes its own output form: ours 32-bit
// words, libavcodec rgb24.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cinepak_clip.h"
#include "stream/cinepak.h"

#ifdef TARNWICK_HAVE_LIBAVCODEC
extern "C" {
#include <libavcodec/avcodec.h>
}
#endif

namespace {

using tarnwick::bench::CinepakClip;
using tarnwick::bench::MakeCinepakClip;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The static local is built on the first call, so ffmpeg runs once per process and both benchmarks
// decode the same bytes. A failed attempt is kept as well, and each benchmark then skips with the
// same message.
const CinepakClip& TheClip() {
    static const CinepakClip clip = MakeCinepakClip();
    return clip;
}

// Called after the timing loop, where one iteration is one pass over the whole clip. Ten
// iterations of 100 frames are 1000 frames, stored as 1e-6; over 0.5 s that is a rate of 2e-6,
// whose inverse is 500000 ns per frame.
void ReportPerFrame(benchmark::State& state, std::size_t frames) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * frames));
    // A rate, inverted: seconds per (frames / 1e9), i.e. nanoseconds per frame.
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations() * frames) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Tarnwick(benchmark::State& state) {
    const CinepakClip& clip = TheClip();
    if (clip.frames.empty()) return state.SkipWithError(clip.error.c_str());
    std::vector<uint32_t> picture(kWidth * kHeight);
    // One decoder and one picture serve the whole run, because frames between key frames build on
    // what came before. Frames must therefore go in clip order; each new pass starts again at the
    // clip's first frame.
    tarnwick::CinepakDecoder decoder;
    for (auto _ : state) {
        for (const std::vector<uint8_t>& frame : clip.frames) {
            if (!decoder.DecodeFrame(frame.data(), frame.size(), picture.data(), kWidth, kHeight))
                state.SkipWithError("a frame did not decode");
        }
        // Together these two make the compiler treat the pixels as read, so the decoder's writes
        // cannot be dropped.
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
    ReportPerFrame(state, clip.frames.size());
}
BENCHMARK(BM_Tarnwick)->Unit(benchmark::kMicrosecond);

#ifdef TARNWICK_HAVE_LIBAVCODEC
void BM_Libavcodec(benchmark::State& state) {
    const CinepakClip& clip = TheClip();
    if (clip.frames.empty()) return state.SkipWithError(clip.error.c_str());
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_CINEPAK);
    // A libavcodec built without Cinepak yields a null codec; the context then stays null and the
    // check below covers both cases.
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (!context || !packet || !frame) return state.SkipWithError("libavcodec set-up failed");
    // Size and thread count are set before avcodec_open2, which starts the decoder from them. The
    // bare frames come without a container that would supply the size.
    context->width = kWidth;
    context->height = kHeight;
    context->thread_count = 1;
    if (avcodec_open2(context, codec, nullptr) < 0) return state.SkipWithError("cannot open");

    // The decoder wants zeroed padding after every packet.
    std::vector<std::vector<uint8_t>> padded;
    for (const std::vector<uint8_t>& bytes : clip.frames) {
        padded.emplace_back(bytes);
        padded.back().resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < padded.size(); ++i) {
            // The packet only borrows this memory: padded owns it, so padded must outlive the
            // loop, and av_packet_free does not release it.
            packet->data = padded[i].data();
            // The size comes from the unpadded frame, since the zeroes after it are not part of
            // the data.
            packet->size = static_cast<int>(clip.frames[i].size());
            // One receive follows each send, which relies on the decoder giving out a picture for
            // every packet without delay.
            if (avcodec_send_packet(context, packet) < 0 ||
                avcodec_receive_frame(context, frame) < 0)
                state.SkipWithError("a frame did not decode");
            benchmark::DoNotOptimize(frame->data[0]);
            av_frame_unref(frame);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    ReportPerFrame(state, clip.frames.size());
}
BENCHMARK(BM_Libavcodec)->Unit(benchmark::kMicrosecond);
#endif

// Prints the usual table, then the time per frame of each decoder and, for each run of
// ours (or aggregate of runs, with --benchmark_repetitions), its ratio to libavcodec's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    // Deviation and variation are spreads, not times, so they are left out, while mean and median
    // stay. Repeated runs share a name, so the last one's value is kept. The counter arrives
    // already divided by time and inverted.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto found = run.counters.find("ns_per_frame");
            const bool spread = run.aggregate_name == "stddev" || run.aggregate_name == "cv";
            if (!run.error_occurred && !spread && found != run.counters.end())
                nsPerFrame_[run.benchmark_name()] = found->second.value;
        }
    }

    // Runs after all benchmarks, so the partner is found whatever the order of registration.
    // "BM_Tarnwick_mean" leaves the suffix "_mean" and is paired with "BM_Libavcodec_mean"; 400 ns
    // against 500 ns prints 0.800, so below 1 ours is faster. Without a partner no ratio is
    // printed.
    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::string ours = "BM_Tarnwick", theirs = "BM_Libavcodec";
        for (const auto& [name, ns] : nsPerFrame_) {
            std::printf("%-24s %10.0f ns per frame\n", name.c_str(), ns);
        }
        for (const auto& [name, ns] : nsPerFrame_) {
            if (name.compare(0, ours.size(), ours) != 0) continue;
            const auto other = nsPerFrame_.find(theirs + name.substr(ours.size()));
            if (other != nsPerFrame_.end())
                std::printf("ratio ours / libavcodec%s: %.3f\n", name.substr(ours.size()).c_str(),
                            ns / other->second);
        }
    }

private:
    // Keyed by full benchmark name, including an aggregate's suffix.
    std::map<std::string, double> nsPerFrame_;
};

}  // namespace

int main(int argc, char** argv) {
    // Initialize takes the library's own flags out of argv, so whatever the next check still finds
    // is unknown.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
