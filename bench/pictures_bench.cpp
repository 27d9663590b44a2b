// CEL and IMAG decoding of 320x240 pictures held in memory, each beside a plain copy of
// the same number of output bytes (the floor any decoder pays to write its picture).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "core/bytes.h"
#include "core/file_image.h"
#include "core/picture.h"
#include "formats/cel_builder.h"
#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"
#include "formats/anim.h"
#include "formats/cel_picture.h"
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

// Two rows to a word, as IMAG pictures and LRFORM cels hold them.
std::vector<uint8_t> PairedRows(const std::vector<uint32_t>& values) {
    std::vector<uint8_t> bytes;
    for (int32_t band = 0; band < kHeight / 2; ++band) {
        for (int32_t x = 0; x < kWidth; ++x) {
            for (int32_t y : {2 * band, 2 * band + 1}) {
                const uint32_t v = values[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
                bytes.push_back(static_cast<uint8_t>(v >> 8));
                bytes.push_back(static_cast<uint8_t>(v));
            }
        }
    }
    return bytes;
}

std::vector<uint8_t> ImagHeader(uint8_t depth, uint32_t pixelBytes) {
    std::vector<uint8_t> bytes;
    testing::AppendTag(bytes, "IMAG");
    for (uint32_t v : {28u, uint32_t{kWidth}, uint32_t{kHeight}, uint32_t{kWidth} * depth / 8}) testing::AppendBE32(bytes, v);
    for (uint8_t b : {depth, uint8_t{3}, uint8_t{1}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{1}, uint8_t{0}}) bytes.push_back(b);
    testing::AppendTag(bytes, "PDAT");
    testing::AppendBE32(bytes, 8 + pixelBytes);
    return bytes;
}

// 16-bit values through a VDL with a table of its own for every line.
FileImage VdlImag() {
    const std::vector<uint8_t> pixels = PairedRows(Values(0x7FFF));
    std::vector<uint8_t> bytes = ImagHeader(16, static_cast<uint32_t>(pixels.size()));
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    testing::AppendTag(bytes, "VDL ");
    testing::AppendBE32(bytes, 12 + kHeight * 40 * 4);
    testing::AppendBE32(bytes, kHeight);
    for (int32_t line = 0; line < kHeight; ++line) {
        for (uint32_t w : {0x00204401u, 0u, 0u, 0u, 0xC001602Cu}) testing::AppendBE32(bytes, w);
        for (uint32_t reg = 0; reg < 33; ++reg) testing::AppendBE32(bytes, reg << 24 | (reg * 7 + static_cast<uint32_t>(line)) * 0x010101u % 0x1000000);
        testing::AppendBE32(bytes, 0xE1000000);
        testing::AppendBE32(bytes, 0xE1000000);
    }
    return Image(bytes);
}

FileImage DeepImag() {
    const std::vector<uint32_t> values = Values(0xFFFF);
    std::vector<uint8_t> bytes = ImagHeader(32, 4 * kPixels);
    for (uint32_t v : values) testing::AppendBE32(bytes, v << 16 | (~v & 0xFFFF));
    return Image(bytes);
}

void LoadImagBench(benchmark::State& state, const FileImage& image) {
    for (auto _ : state) {
        const Result<ImagPicture> imag = ReadImag(image);
        if (!imag) state.SkipWithError("the IMAG did not load");
        else benchmark::DoNotOptimize(imag->picture.pixels()[0]);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_LoadImag_VdlPerLine(benchmark::State& state) { LoadImagBench(state, VdlImag()); }
void BM_LoadImag_32bit(benchmark::State& state) { LoadImagBench(state, DeepImag()); }

FileImage LeftRightCel() {
    testing::CelSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.flags = testing::kPreambleInCcb;
    spec.pre0 = testing::DepthCode(16) | testing::kUncoded;
    spec.pre1 = 0x800;
    spec.pixels = PairedRows(Values(0xFFFF));
    return Image(testing::BuildCel(spec));
}

// One frame of an ANIM of 8-bit packed frames, from the file in memory to its picture.
void BM_AnimFrame_8bitCodedPacked(benchmark::State& state) {
    const FileImage cel = Cel(8, true, false);
    std::vector<uint8_t> file(cel.bytes.get(), cel.bytes.get() + cel.size);
    const std::size_t pdat = static_cast<std::size_t>(4 * FindChunk(cel.bytes.get(), cel.size, MakeTag("PDAT")));
    file.insert(file.end(), cel.bytes.get() + pdat, cel.bytes.get() + cel.size);  // a second frame
    const Result<AnimFile> anim = ReadAnim(file.data(), static_cast<int64_t>(file.size()));
    if (!anim) {
        state.SkipWithError("the ANIM did not read");
        return;
    }
    for (auto _ : state) {
        Result<Picture> frame = PictureOfCel(AnimFrameCel(file.data(), static_cast<int64_t>(file.size()), anim->frames[1]));
        if (!frame) state.SkipWithError("the frame did not decode");
        benchmark::DoNotOptimize(frame->pixels()[0]);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void DecodeCelBench(benchmark::State& state, const FileImage& image) {
    const Result<CelFile> cel = ReadCel(image);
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

void BM_DecodeCel_16bitLeftRight(benchmark::State& state) { DecodeCelBench(state, LeftRightCel()); }
void BM_DecodeCel_8bitCodedPacked(benchmark::State& state) { DecodeCelBench(state, Cel(8, true, false)); }
void BM_DecodeCel_16bitUncodedUnpacked(benchmark::State& state) { DecodeCelBench(state, Cel(16, false, true)); }

void BM_LoadImag(benchmark::State& state) { LoadImagBench(state, Imag()); }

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
BENCHMARK(BM_LoadImag_VdlPerLine);
BENCHMARK(BM_LoadImag_32bit);
BENCHMARK(BM_DecodeCel_16bitLeftRight);
BENCHMARK(BM_AnimFrame_8bitCodedPacked);

}  // namespace

BENCHMARK_MAIN();
