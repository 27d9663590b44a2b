// CEL and IMAG decoding of 320x240 pictures held in memory, each beside a plain copy of
// the same number of output bytes (the floor any decoder pays to write its picture).

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/bytes.h"
#include "core/file_image.h"
#include "core/picture.h"
#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"
#include "formats/anim.h"
#include "formats/cel_picture.h"
#include "formats/imag.h"
#include "picture_fixtures.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::bench;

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

// One frame of an ANIM of 8-bit packed frames, from the file in memory to its picture.
void BM_AnimFrame_8bitCodedPacked(benchmark::State& state) {
    const FileImage cel = Cel(8, true, false);
    std::vector<uint8_t> file = Bytes(cel);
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
