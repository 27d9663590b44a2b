// CEL and IMAG decoding of 320x240 pictures held in memory, each beside a plain copy of
// the same number of output bytes (the floor any decoder pays to write its picture), and
// the same pictures encoded back in their own form.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/file_image.h"
#include "core/heap.h"
#include "core/picture.h"
#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"
#include "formats/anim.h"
#include "formats/cel_picture.h"
#include "formats/anim_writer.h"
#include "formats/cel_writer.h"
#include "formats/imag_writer.h"
#include "formats/imag.h"
#include "formats/vdl.h"
#include "picture_fixtures.h"
#include "support/temp_dir.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::bench;

// Times the whole load, from file bytes to picture, including the release of each result at the
// end of its iteration. The image is made before the call, so building it is not timed. Items are
// pixels, 76800 an iteration, which makes the reported rate pixels per second.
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

// The real 320x240 pictures the fixtures above stand for, when the samples are present.
void LoadImagSample(benchmark::State& state, const char* name) {
    const std::string path = testing::SamplePath(name);
    // An empty path is turned into an error here, so a sample that is absent and one that cannot
    // be read end in the same skip.
    const Result<FileImage> image = path.empty() ? Result<FileImage>(MakeError(ErrorCode::CannotOpen, name)) : ReadFileImage(path);
    if (!image) return state.SkipWithError("the sample is not present");
    // The samples go through the same loop as the fixtures, so their figures compare directly.
    LoadImagBench(state, *image);
}

void BM_LoadImagSample_Bars1Vdl(benchmark::State& state) { LoadImagSample(state, "bars_1vdl.imag"); }
void BM_LoadImagSample_BarsVdlPerLine(benchmark::State& state) { LoadImagSample(state, "bars_xvdl.imag"); }
void BM_LoadImagSample_Bars32bit(benchmark::State& state) { LoadImagSample(state, "bars_z24.imag"); }

// The table loops alone, each set the processor runs, on the pixels of the two IMAG
// pictures above: what a machine without the best set gets.
const uint8_t* PixelsOf(const FileImage& image) {
    // FindChunk's result is used as a count of four-byte words; the 8 skips the chunk's tag and
    // size. In VdlImag's file PDAT follows a 28-byte chunk, so word 7 leads to byte 36. The image
    // must hold a PDAT chunk and must outlive the pointer, which points into its bytes.
    return image.bytes.get() + 4 * FindChunk(image.bytes.get(), image.size, MakeTag("PDAT")) + 8;
}

void BM_MapBands(benchmark::State& state) {
    // The benchmark's argument, 0 to 2 as registered below, picks the loop set.
    const auto loops = static_cast<LoopSet>(state.range(0));
    // Must come before any mapping: instructions that the processor lacks would end the whole
    // program, not just this benchmark.
    if (!ProcessorRuns(loops)) return state.SkipWithError("the processor does not run these loops");
    const FileImage image = VdlImag();
    ColourTable upper, lower;
    for (uint8_t j = 0; j < 33; ++j) {
        // Each channel follows its own curve, and the two tables hold the same curves in different
        // channels. The squares wrap to a byte: entry 20 is 400, stored as 144.
        upper.red[j] = lower.blue[j] = static_cast<uint8_t>(7 * j);
        upper.green[j] = lower.red[j] = static_cast<uint8_t>(255 - 3 * j);
        upper.blue[j] = lower.green[j] = static_cast<uint8_t>(j * j);
    }
    // The tables are packed once, ahead of the loop, so only the mapping itself is timed.
    const PackedColourTable up(upper), low(lower);
    std::vector<uint32_t> out(static_cast<std::size_t>(kPixels));
    for (auto _ : state) {
        // A band is two rows, stored as one four-byte word per column, or 1280 bytes. At y = 2 the
        // source offset is 2 * 2 * 320 = 1280, the second band, and the output goes to rows 2 and
        // 3. An odd height would make the last band write past the end of out.
        for (int32_t y = 0; y < kHeight; y += 2)
            MapBandThroughTables(loops, up, low, PixelsOf(image) + 2 * y * kWidth, kWidth, out.data() + y * kWidth,
                                 out.data() + (y + 1) * kWidth);
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_MapDeepColour(benchmark::State& state) {
    const auto loops = static_cast<LoopSet>(state.range(0));
    if (!ProcessorRuns(loops)) return state.SkipWithError("the processor does not run these loops");
    const FileImage image = DeepImag();
    std::vector<uint32_t> out(static_cast<std::size_t>(kPixels));
    for (auto _ : state) {
        // At 32 bits every pixel has a word of its own, so there are no row pairs and one call
        // covers the whole picture.
        MapDeepColour(loops, PixelsOf(image), kPixels, out.data());
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

// One frame of an ANIM of 8-bit packed frames, from the file in memory to its picture.
void BM_AnimFrame_8bitCodedPacked(benchmark::State& state) {
    // The ANIM is a cel with everything from its PDAT chunk onwards appended once more, so two
    // frames share the headers in front of the first.
    const FileImage cel = Cel(8, true, false);
    std::vector<uint8_t> file = Bytes(cel);
    const std::size_t pdat = static_cast<std::size_t>(4 * FindChunk(cel.bytes.get(), cel.size, MakeTag("PDAT")));
    file.insert(file.end(), cel.bytes.get() + pdat, cel.bytes.get() + cel.size);  // a second frame
    // Reading the ANIM's layout happens once and is not timed; the loop uses its frame list
    // together with the bytes in file, which therefore have to stay unchanged.
    const Result<AnimFile> anim = ReadAnim(file.data(), static_cast<int64_t>(file.size()));
    if (!anim) {
        state.SkipWithError("the ANIM did not read");
        return;
    }
    for (auto _ : state) {
        // Index 1 is the appended frame. Both making a cel of that frame and decoding the cel are
        // timed.
        Result<Picture> frame = PictureOfCel(AnimFrameCel(file.data(), static_cast<int64_t>(file.size()), anim->frames[1]));
        if (!frame) state.SkipWithError("the frame did not decode");
        benchmark::DoNotOptimize(frame->pixels()[0]);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void DecodeCelBench(benchmark::State& state, const FileImage& image) {
    // The file is read once outside the loop, so this times the pixel decoding alone, whereas the
    // IMAG benchmarks time reading and decoding together.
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
// The arguments of Cel are bits per pixel, packed, uncoded; true, false is thus a packed cel whose
// values go through the palette.
void BM_DecodeCel_8bitCodedPacked(benchmark::State& state) { DecodeCelBench(state, Cel(8, true, false)); }
void BM_DecodeCel_16bitUncodedUnpacked(benchmark::State& state) { DecodeCelBench(state, Cel(16, false, true)); }

void BM_DecodeCel_16bitUncodedPacked(benchmark::State& state) { DecodeCelBench(state, Cel(16, true, true)); }
void BM_DecodeCel_4bitCodedPacked(benchmark::State& state) { DecodeCelBench(state, Cel(4, true, false)); }
void BM_DecodeCel_8bitUncodedPacked(benchmark::State& state) { DecodeCelBench(state, Cel(8, true, true)); }

// The same pictures written back in their own form: the packer's row choices, the colour
// lookups and the chunks, beside the decoding above.
void EncodeCelBench(benchmark::State& state, const FileImage& image) {
    KeepFreedMemory();  // as tarnwick-cli runs: the buffers of one file serve the next
    // Decoding is done once beforehand, so only the encoding is timed. The encoder is given the
    // original file as well as the picture, since the original sets the form to write.
    const Result<Picture> picture = PictureOfCel(image);
    if (!picture) {
        state.SkipWithError("the CEL did not decode");
        return;
    }
    for (auto _ : state) {
        const Result<std::vector<uint8_t>> file = EncodeCelLike(image, *picture, false);
        if (!file) state.SkipWithError("the CEL did not encode");
        else benchmark::DoNotOptimize(file->data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_EncodeCel_8bitCodedPacked(benchmark::State& state) { EncodeCelBench(state, Cel(8, true, false)); }
void BM_EncodeCel_16bitUncodedPacked(benchmark::State& state) { EncodeCelBench(state, Cel(16, true, true)); }
void BM_EncodeCel_16bitUncodedUnpacked(benchmark::State& state) { EncodeCelBench(state, Cel(16, false, true)); }
void BM_EncodeCel_4bitCodedPacked(benchmark::State& state) { EncodeCelBench(state, Cel(4, true, false)); }
void BM_EncodeCel_8bitUncodedPacked(benchmark::State& state) { EncodeCelBench(state, Cel(8, true, true)); }
void BM_EncodeCel_16bitLeftRight(benchmark::State& state) { EncodeCelBench(state, LeftRightCel()); }

// IMAG pictures and banner screens written back in their own form, beside their loading.
void EncodeImagBench(benchmark::State& state, const FileImage& image) {
    KeepFreedMemory();
    // ReadImag supplies the picture once; the loop then encodes it again and again in the form of
    // the file it came from.
    const Result<ImagPicture> imag = ReadImag(image);
    if (!imag) return state.SkipWithError("the IMAG did not load");
    for (auto _ : state) {
        const Result<std::vector<uint8_t>> file = EncodeImagLike(image, imag->picture);
        if (!file) state.SkipWithError("the IMAG did not encode");
        else benchmark::DoNotOptimize(file->data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

FileImage Banner() {
    // The banner is made by decoding the 16-bit IMAG fixture and encoding its picture as a banner.
    // The conditional passes an error along when the first step fails, so a missing picture is
    // never read, and failure at either step gives an empty image.
    const Result<ImagPicture> imag = ReadImag(Imag());
    const Result<std::vector<uint8_t>> banner = imag ? EncodeImag(imag->picture, ImagKind::Banner)
                                                     : Result<std::vector<uint8_t>>(MakeError(ErrorCode::BadData, "IMAG"));
    return banner ? Image(*banner) : FileImage{};
}

void BM_EncodeImag(benchmark::State& state) { EncodeImagBench(state, Imag()); }
// Banners go through the same reader and encoder calls as IMAG files, so both loops serve them
// unchanged.
void BM_LoadBanner(benchmark::State& state) { LoadImagBench(state, Banner()); }
void BM_EncodeBanner(benchmark::State& state) { EncodeImagBench(state, Banner()); }

// A frame of the ANIM above written back in its place.
void BM_EncodeAnimFrame_8bitCodedPacked(benchmark::State& state) {
    KeepFreedMemory();
    const FileImage cel = Cel(8, true, false);
    std::vector<uint8_t> bytes = Bytes(cel);
    // Builds the same two-frame file as BM_AnimFrame_8bitCodedPacked.
    const std::size_t pdat = static_cast<std::size_t>(4 * FindChunk(cel.bytes.get(), cel.size, MakeTag("PDAT")));
    bytes.insert(bytes.end(), cel.bytes.get() + pdat, cel.bytes.get() + cel.size);
    const FileImage anim = Image(bytes);
    // The picture comes from the single cel. Since the second frame is a copy of the first, it is
    // also the picture of the frame written below.
    const Result<Picture> picture = PictureOfCel(cel);
    if (!picture) return state.SkipWithError("the CEL did not decode");
    for (auto _ : state) {
        // Frames count from 0, so 1 replaces the second frame.
        const Result<std::vector<uint8_t>> file = EncodeAnimFrameLike(anim, 1, *picture, false);
        if (!file) state.SkipWithError("the frame did not encode");
        else benchmark::DoNotOptimize(file->data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_LoadImag(benchmark::State& state) { LoadImagBench(state, Imag()); }

// The floor: a picture's output bytes copied into a freshly allocated array, as each
// decoder allocates its picture.
void BM_CopyOutputBytes(benchmark::State& state) {
    // Filled before timing starts, so the loop pays only for the allocation, the copy and the
    // release.
    const std::vector<uint32_t> source(static_cast<std::size_t>(kPixels), 0x00123456);
    for (auto _ : state) {
        Result<Picture> picture = Picture::Allocate(kWidth, kHeight, PixelOrder::RedLow);
        // 76800 pixels of four bytes, 307200 bytes in all.
        std::memcpy(picture->pixels(), source.data(), source.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(picture->pixels()[0]);
        // Without this the compiler could drop the copy, as only the first pixel is plainly used.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

// Benchmarks run in the order registered, so the floor is printed ahead of the figures to hold
// against it.
BENCHMARK(BM_CopyOutputBytes);
BENCHMARK(BM_DecodeCel_8bitCodedPacked);
BENCHMARK(BM_DecodeCel_16bitUncodedUnpacked);
BENCHMARK(BM_DecodeCel_16bitUncodedPacked);
BENCHMARK(BM_EncodeCel_8bitCodedPacked);
BENCHMARK(BM_EncodeCel_16bitUncodedPacked);
BENCHMARK(BM_EncodeCel_16bitUncodedUnpacked);
BENCHMARK(BM_DecodeCel_4bitCodedPacked);
BENCHMARK(BM_EncodeCel_4bitCodedPacked);
BENCHMARK(BM_DecodeCel_8bitUncodedPacked);
BENCHMARK(BM_EncodeCel_8bitUncodedPacked);
BENCHMARK(BM_LoadImag);
BENCHMARK(BM_EncodeImag);
BENCHMARK(BM_LoadBanner);
BENCHMARK(BM_EncodeBanner);
BENCHMARK(BM_LoadImag_VdlPerLine);
BENCHMARK(BM_LoadImag_32bit);
// These three skip with an error when the samples are not present, and the rest still run.
BENCHMARK(BM_LoadImagSample_Bars1Vdl);
BENCHMARK(BM_LoadImagSample_BarsVdlPerLine);
BENCHMARK(BM_LoadImagSample_Bars32bit);
// Plain, AVX2, AVX-512 byte permutes.
BENCHMARK(BM_MapBands)->DenseRange(0, 2);
// One run for each of the arguments 0, 1 and 2; a set that the processor lacks is listed as
// skipped.
BENCHMARK(BM_MapDeepColour)->DenseRange(0, 2);
BENCHMARK(BM_DecodeCel_16bitLeftRight);
BENCHMARK(BM_EncodeCel_16bitLeftRight);
BENCHMARK(BM_AnimFrame_8bitCodedPacked);
BENCHMARK(BM_EncodeAnimFrame_8bitCodedPacked);

}  // namespace

BENCHMARK_MAIN();
