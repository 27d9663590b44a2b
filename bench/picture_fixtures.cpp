/*
 * Builds cel and IMAG files in memory for the picture benchmarks. Pseudo-random pixel values are
 * laid out as single rows or row pairs, wrapped in a cel by the builder or in hand-written chunks,
 * and turned into a FileImage by the last step of each maker. Multi-byte values written here go
 * high byte first, and the chunk sizes written here count their own tag and size words, so they
 * must change along with the contents.
 */
#include "picture_fixtures.h"

#include <algorithm>
#include <random>

#include "formats/cel_builder.h"

namespace tarnwick::bench {
namespace {

// Stretches of 8 to 64 pixels, by turns noisy and flat, so that packed rows hold literal
// and repeat packets of every length, as textured drawn art does.
std::vector<uint32_t> Values(uint32_t mask) {
    // The fixed seed gives the same values on every call, so results can be compared between runs.
    std::mt19937 rng(1);
    std::vector<uint32_t> values(static_cast<std::size_t>(kPixels));
    bool flat = false;
    for (std::size_t i = 0; i < values.size();) {
        // The remainder is 0 to 56, which gives stretches of 8 to 64 pixels; the last one is cut
        // at the end of the picture.
        const std::size_t end = std::min(values.size(), i + 8 + rng() % 57);
        const uint32_t level = rng() & mask;
        for (; i < end; ++i) values[i] = flat ? level : rng() & mask;
        flat = !flat;
    }
    return values;
}

// Two rows to a word, as IMAG pictures and LRFORM cels hold them.
std::vector<uint8_t> PairedRows(const std::vector<uint32_t>& values) {
    // For each column the upper row's pixel goes first, then the lower one's, 16 bits each. The
    // first four bytes are thus values[0] and values[320]; the whole picture takes 153600 bytes.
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

// The IMAG chunk is 28 bytes: tag, size, three words and eight single bytes. The third word is the
// row's length, 640 bytes at 16 bits and 1280 at 32. The caller must append exactly pixelBytes
// bytes next, as the PDAT size already counts them.
std::vector<uint8_t> ImagHeader(uint8_t depth, uint32_t pixelBytes) {
    std::vector<uint8_t> bytes;
    testing::AppendTag(bytes, "IMAG");
    for (uint32_t v : {28u, uint32_t{kWidth}, uint32_t{kHeight}, uint32_t{kWidth} * depth / 8}) testing::AppendBE32(bytes, v);
    for (uint8_t b : {depth, uint8_t{3}, uint8_t{1}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{1}, uint8_t{0}}) bytes.push_back(b);
    testing::AppendTag(bytes, "PDAT");
    testing::AppendBE32(bytes, 8 + pixelBytes);
    return bytes;
}

}  // namespace

// A failure gives an empty FileImage and drops the error.
FileImage Image(const std::vector<uint8_t>& bytes) {
    Result<FileImage> image = MakeFileImage(bytes.data(), static_cast<int64_t>(bytes.size()));
    return image ? std::move(image).value() : FileImage{};
}

std::vector<uint8_t> Bytes(const FileImage& image) { return {image.bytes.get(), image.bytes.get() + image.size}; }

FileImage Cel(int bpp, bool packed, bool uncoded) {
    const std::vector<uint32_t> values = Values(bpp == 16 ? 0xFFFF : 0xFF);
    testing::CelSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.flags = testing::kPreambleInCcb | (packed ? testing::kPacked : 0);
    spec.pre0 = testing::DepthCode(bpp) | (uncoded ? testing::kUncoded : 0);
    // 0x0421 has bits 0, 5 and 10 set, so i lands in each of three 5-bit fields: 2 gives 0x0842
    // and 31 gives 0x7FFF, a ramp of greys.
    for (uint16_t i = 0; i < 32; ++i) spec.plut.push_back(static_cast<uint16_t>(i * 0x0421));
    if (packed) {
        // Packing goes row by row, so no packet runs from one row into the next.
        for (std::size_t row = 0; row < values.size(); row += kWidth)
            testing::AppendPackedRow(spec.pixels, bpp,
                                     {values.begin() + static_cast<std::ptrdiff_t>(row),
                                      values.begin() + static_cast<std::ptrdiff_t>(row + kWidth)});
    } else {
        spec.pixels = testing::UnpackedRows(bpp, kWidth, values);
    }
    return Image(testing::BuildCel(spec));
}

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

// This chunk has four words after tag and size, hence 24 bytes, and its rows are stored one after
// another, unlike those of VdlImag.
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

// 16-bit values through a VDL with a table of its own for every line.
FileImage VdlImag() {
    const std::vector<uint8_t> pixels = PairedRows(Values(0x7FFF));
    std::vector<uint8_t> bytes = ImagHeader(16, static_cast<uint32_t>(pixels.size()));
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    testing::AppendTag(bytes, "VDL ");
    // 12 bytes cover tag, size and line count. Each line then takes 40 words: 5 at the start, 33
    // colour entries and 2 at the end, which the loop below must keep to.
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
    // The low half is the complement of the high half, so 0x1234 becomes 0x1234EDCB.
    for (uint32_t v : values) testing::AppendBE32(bytes, v << 16 | (~v & 0xFFFF));
    return Image(bytes);
}

}  // namespace tarnwick::bench
