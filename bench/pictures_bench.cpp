// CEL and IMAG decoding of 320x240 pictures held in memory, each beside a plain copy of
// the same number of output bytes (the floor any decoder pays to write its picture).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "core/file_image.h"
#include "core/picture.h"
#include "formats/cel_builder.h"
#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"
#include "formats/imag.h"

namespace {

using namespace tarnwick;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

// Stretches of 8 to 64 pixels, by turns noisy and flat, so that packed rows hold literal
// and repeat packets of every length, as textured drawn art does.
std::vector<uint32_t> Values(uint32_t mask) {
    std::mt19937 rng(1);
    std::vector<uint32_t> values(static_cast<std::size_t>(kPixels));
    bool flat = false;
    for (std::size_t i = 0; i < values.size();) {
        const std::size_t end = std::min(values.size(), i + 8 + rng() % 57);
        const uint32_t level = rng() & mask;
        for (; i < end; ++i) values[i] = flat ? level : rng() & mask;
        flat = !flat;
    }
    return values;
}

FileImage Image(const std::vector<uint8_t>& bytes) {
    Result<FileImage> image = MakeFileImage(bytes.data(), static_cast<int64_t>(bytes.size()));
    return image ? std::move(image).value() : FileImage{};
}

FileImage Cel(int bpp, bool packed, bool uncoded) {
    const std::vector<uint32_t> values = Values(bpp == 16 ? 0xFFFF : 0xFF);
    testing::CelSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.flags = testing::kPreambleInCcb | (packed ? testing::kPacked : 0);
    spec.pre0 = testing::DepthCode(bpp) | (uncoded ? testing::kUncoded : 0);
    for (uint16_t i = 0; i < 32; ++i) spec.plut.push_back(static_cast<uint16_t>(i * 0x0421));
    if (packed) {
        for (std::size_t row = 0; row < values.size(); row += kWidth)
            testing::AppendPackedRow(spec.pixels, bpp,
                                     {values.begin() + static_cast<std::ptrdiff_t>(row),
                                      values.begin() + static_cast<std::ptrdiff_t>(row + kWidth)});
    } else {
        spec.pixels = testing::UnpackedRows(bpp, kWidth, values);
    }
    return Image(testing::BuildCel(spec));
}

FileImage Imag() {
    const std::vector<uint32_t> values = Values(0xFFFF);
    std::vector<uint8_t> bytes;
    testing::AppendTag(bytes, "IMAG");
    for (uint32_t v : {24u, uint32_t{kWidth}, uint32_t{kHeight}, 16u, 0u}) testing::AppendBE32(bytes, v);
    testing::AppendTag(bytes, "PDAT");
    testing::AppendBE32(bytes, static_cast<uint32_t>(8 + 2 * kPixels));
    for (uint32_t v : values) {
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
    }
    return Image(bytes);
}

void DecodeCelBench(benchmark::State& state, int bpp, bool packed, bool uncoded) {
    const Result<CelFile> cel = ReadCel(Cel(bpp, packed, uncoded));
    if (!cel) {
        state.SkipWithError("the CEL did not load");
        return;
    }
    for (auto _ : state) {
        const Result<Picture> picture = DecodeCel(*cel);
        if (!picture) state.SkipWithError("the CEL did not decode");
        else benchmark::DoNotOptimize(picture->pixels()[0]);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_DecodeCel_8bitCodedPacked(benchmark::State& state) { DecodeCelBench(state, 8, true, false); }
void BM_DecodeCel_16bitUncodedUnpacked(benchmark::State& state) { DecodeCelBench(state, 16, false, true); }

void BM_LoadImag(benchmark::State& state) {
    const FileImage image = Imag();
    for (auto _ : state) {
        const Result<ImagPicture> imag = ReadImag(image);
        if (!imag) state.SkipWithError("the IMAG did not load");
        else benchmark::DoNotOptimize(imag->picture.pixels()[0]);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

// The floor: a picture's output bytes copied into a freshly allocated array, as each
// decoder allocates its picture.
void BM_CopyOutputBytes(benchmark::State& state) {
    const std::vector<uint32_t> source(static_cast<std::size_t>(kPixels), 0x00123456);
    for (auto _ : state) {
        Result<Picture> picture = Picture::Allocate(kWidth, kHeight, PixelOrder::RedLow);
        std::memcpy(picture->pixels(), source.data(), source.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(picture->pixels()[0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

BENCHMARK(BM_CopyOutputBytes);
BENCHMARK(BM_DecodeCel_8bitCodedPacked);
BENCHMARK(BM_DecodeCel_16bitUncodedUnpacked);
BENCHMARK(BM_LoadImag);

}  // namespace

BENCHMARK_MAIN();
