// SDX2 decoding of ten seconds of 44.1 kHz sound held in memory, beside a plain copy of
// the same number of output bytes (the floor any decoder pays to write its samples). The
// "x_real_time" counter is how many seconds of 44.1 kHz sound one second of decoding gives.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "audio/sample_decoder.h"

namespace {

using namespace tarnwick;

constexpr int kRate = 44100;
constexpr std::size_t kSamples = std::size_t{kRate} * 10;

// Small steps mostly, as sound holds them, with an even (stand-alone) byte now and then.
std::vector<uint8_t> Sdx2Bytes() {
    std::mt19937 rng(1);
    std::vector<uint8_t> bytes(kSamples);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>((rng() % 31 - 15) | (rng() % 16 == 0 ? 0 : 1));
    return bytes;
}

void Report(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSamples));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSamples * 2));
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(state.iterations() * kSamples) / kRate,
                                                       benchmark::Counter::kIsRate);
}

void BM_Sdx2Mono(benchmark::State& state) {
    const std::vector<uint8_t> input = Sdx2Bytes();
    std::vector<int16_t> out;
    out.reserve(kSamples);
    for (auto _ : state) {
        out.clear();
        SampleDecoder decoder({SoundEncoding::Sdx2, kRate, 1});
        decoder.Decode(input.data(), input.size(), out);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state);
}
BENCHMARK(BM_Sdx2Mono);

void BM_Sdx2Stereo(benchmark::State& state) {
    const std::vector<uint8_t> input = Sdx2Bytes();
    std::vector<int16_t> out;
    out.reserve(kSamples);
    for (auto _ : state) {
        out.clear();
        SampleDecoder decoder({SoundEncoding::Sdx2, kRate, 2});
        decoder.Decode(input.data(), input.size(), out);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state);
}
BENCHMARK(BM_Sdx2Stereo);

void BM_CopyOutput(benchmark::State& state) {
    const std::vector<int16_t> input(kSamples, 1);
    std::vector<int16_t> out(kSamples);
    for (auto _ : state) {
        std::memcpy(out.data(), input.data(), kSamples * 2);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}
BENCHMARK(BM_CopyOutput);

}  // namespace

BENCHMARK_MAIN();
