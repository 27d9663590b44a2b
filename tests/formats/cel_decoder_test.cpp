#include "formats/cel_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cel_builder.h"
#include "cel_test_util.h"
#include "core/bytes.h"
#include "core/picdata.h"

namespace tarnwick {
namespace {

using testing::AppendPackedRow;
using testing::BuildCel;
using testing::CelSpec;
using testing::DecodeCelBytes;
using testing::DepthCode;
using testing::kPacked;
using testing::kPreambleInCcb;
using testing::kUncoded;
using testing::UnpackedRows;

constexpr uint32_t kUndrawn = 0xFF000000;

std::vector<uint16_t> DistinctPalette() {
    std::vector<uint16_t> plut;
    for (uint16_t i = 0; i < 32; ++i) plut.push_back(static_cast<uint16_t>(0x7FFF - 0x0421 * (i % 31) - i / 31));
    return plut;
}

uint32_t Pixel(int32_t x, int32_t y) { return picdata.pixels[static_cast<std::size_t>(y) * picdata.width + x]; }

TEST(ReadBits, ReadsAcrossBytesAndReportsThePosition) {
    const uint8_t bytes[] = {0xB4, 0x5F};
    bitpos = 0;
    EXPECT_EQ(ReadBits(bytes, 6), 0x2Du);
    EXPECT_EQ(bytesused, 0);
    EXPECT_EQ(bitpos, 6);
    EXPECT_EQ(ReadBits(bytes, 8), 0x17u);
    EXPECT_EQ(bytesused, 1);
    EXPECT_EQ(bitpos, 6);
    bitpos = 0;
    EXPECT_EQ(ReadBits(bytes, 8), 0xB4u);
    EXPECT_EQ(bytesused, 1);
    EXPECT_EQ(bitpos, 0);
    bitpos = 3;
    EXPECT_EQ(ReadBits(bytes, 13), 0x145Fu);
    EXPECT_EQ(bytesused, 2);
    EXPECT_EQ(bitpos, 0);
}

TEST(CelColors, UncodedEightBitsAreThreeThreeTwo) {
    celinfo.ccb[13] = DepthCode(8) | kUncoded;
    EXPECT_EQ(MapIndexedColor(0xFF, 8), 0x00C0E0E0u);
    EXPECT_EQ(MapIndexedColor(0xE0, 8), 0x000000E0u);
    EXPECT_EQ(MapIndexedColor(0x03, 8), 0x00C00000u);
}

TEST(CelColors, CodedValuesUseTheirLowFiveBits) {
    const std::vector<uint16_t> plut = DistinctPalette();
    std::copy(plut.begin(), plut.end(), celinfo.plut);
    celinfo.ccb[13] = DepthCode(8);
    EXPECT_EQ(MapIndexedColor(0xE3, 8), Rgb555To888(plut[3]));
    EXPECT_EQ(MapIndexedColor(0x3F, 6), Rgb555To888(plut[31]));
    EXPECT_EQ(MapColor16(0x7FE3), Rgb555To888(plut[3]));
    celinfo.ccb[13] = DepthCode(16) | kUncoded;
    EXPECT_EQ(MapColor16(0x7FE3), Rgb555To888(0x7FE3));
    EXPECT_EQ(MapIndexedColor(0x0F, 4), Rgb555To888(plut[15]));  // the flag plays no part below 8 bits
}

TEST(DecodeCel, DepthCodesZeroAndSevenAreNotDecoded) {
    EXPECT_EQ(bpptable[0], -1);
    EXPECT_EQ(bpptable[7], -1);
    for (uint32_t code : {0u, 7u}) {
        CelSpec spec;
        spec.width = spec.height = 1;
        spec.flags = kPreambleInCcb;
        spec.pre0 = code;
        spec.pixels.assign(8, 0);
        EXPECT_EQ(DecodeCelBytes(BuildCel(spec)), 1) << code;
    }
}

// The colour a value must take, worked out apart from the decoder.
uint32_t Expected(uint32_t v, int bpp, bool uncoded, const std::vector<uint16_t>& plut) {
    if (bpp == 16) return Rgb555To888(static_cast<uint16_t>(uncoded ? v : plut[v & 31]));
    if (bpp == 8 && uncoded) return (v & 0xE0) | ((v >> 2) & 7) << 13 | (v & 3) << 22;
    return Rgb555To888(plut[v & 31]);
}

// Random values with runs, so that packed rows hold both literal and repeat packets.
std::vector<uint32_t> RandomPicture(int bpp, int32_t width, int32_t height, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> values(static_cast<std::size_t>(width * height));
    const uint32_t mask = bpp == 16 ? 0xFFFF : (1u << bpp) - 1;
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = (i > 0 && rng() % 2) ? values[i - 1] : rng() & mask;
    return values;
}

struct Layout {
    int bpp;
    bool packed;
    bool uncoded;
    uint32_t preamble;  // kPreambleInCcb, or 0 to carry it in the pixel data
    std::string Name() const {
        return std::to_string(bpp) + (packed ? " packed" : " unpacked") + (uncoded ? " uncoded" : " coded") +
               (preamble ? "" : " preamble in data");
    }
};

// Row data for every row, and where each row's bytes end.
std::vector<uint8_t> EncodeRows(const Layout& layout, int32_t width, const std::vector<uint32_t>& values,
                                std::vector<std::size_t>* rowEnds = nullptr) {
    std::vector<uint8_t> data;
    for (std::size_t start = 0; start < values.size(); start += static_cast<std::size_t>(width)) {
        const std::vector<uint32_t> row(values.begin() + static_cast<std::ptrdiff_t>(start),
                                        values.begin() + static_cast<std::ptrdiff_t>(start) + width);
        if (layout.packed) {
            AppendPackedRow(data, layout.bpp, row);
        } else {
            const std::vector<uint8_t> bytes = UnpackedRows(layout.bpp, width, row);
            data.insert(data.end(), bytes.begin(), bytes.end());
        }
        if (rowEnds) rowEnds->push_back(data.size());
    }
    return data;
}

CelSpec SpecFor(const Layout& layout, int32_t width, int32_t height, std::vector<uint8_t> pixels) {
    CelSpec spec;
    spec.width = width;
    spec.height = height;
    spec.flags = (layout.packed ? kPacked : 0) | layout.preamble;
    spec.pre0 = DepthCode(layout.bpp) | (layout.uncoded ? kUncoded : 0);
    spec.plut = DistinctPalette();
    spec.pixels = std::move(pixels);
    return spec;
}

std::vector<Layout> AllLayouts() {
    std::vector<Layout> layouts;
    for (int bpp : {1, 2, 4, 6, 8, 16})
        for (bool packed : {false, true})
            for (bool uncoded : {false, true})
                for (uint32_t preamble : {kPreambleInCcb, 0u}) layouts.push_back({bpp, packed, uncoded, preamble});
    return layouts;
}

TEST(DecodeCel, EveryDepthPackingAndColouringDecodesWhatWasEncoded) {
    const std::vector<uint16_t> plut = DistinctPalette();
    for (const Layout& layout : AllLayouts()) {
        for (int32_t width : {1, 3, 13, 70, 130}) {
            const int32_t height = 4;
            const std::vector<uint32_t> values = RandomPicture(layout.bpp, width, height, static_cast<unsigned>(width));
            ASSERT_EQ(DecodeCelBytes(BuildCel(SpecFor(layout, width, height, EncodeRows(layout, width, values)))), 0)
                << layout.Name();
            ASSERT_EQ(picdata.width, width);
            for (std::size_t i = 0; i < values.size(); ++i)
                ASSERT_EQ(picdata.pixels[i], Expected(values[i], layout.bpp, layout.uncoded, plut))
                    << layout.Name() << " width " << width << " pixel " << i;
        }
    }
}

TEST(DecodeCel, NarrowUnpackedRowsAreTwoWordsApart) {
    // Rows of 8 four-bit pixels: one word of pixels and one of padding. Likewise rows of
    // 5 six-bit pixels and of 3 sixteen-bit pixels; 20 eight-bit pixels keep their 20 bytes.
    struct Case {
        int bpp;
        int32_t width;
        std::size_t stride;
    };
    for (const Case c : {Case{4, 8, 8}, Case{6, 5, 8}, Case{16, 3, 8}, Case{16, 1, 8}, Case{8, 20, 20}}) {
        const Layout layout{c.bpp, false, true, kPreambleInCcb};
        const std::vector<uint32_t> values = RandomPicture(c.bpp, c.width, 3, 7);
        const std::vector<uint8_t> data = EncodeRows(layout, c.width, values);
        ASSERT_EQ(data.size(), 3 * c.stride) << c.bpp;
        ASSERT_EQ(DecodeCelBytes(BuildCel(SpecFor(layout, c.width, 3, data))), 0);
        EXPECT_EQ(Pixel(0, 2), Expected(values[2 * static_cast<std::size_t>(c.width)], c.bpp, true, DistinctPalette()))
            << c.bpp;
    }
}

TEST(DecodeCel, PackedPacketKindsAndRowOffsets) {
    // 8 bits, width 4. Row 0: transparent 1, literal 1 (value 5), end of row.
    // Row 1: its offset field skips a word that would decode as a row of repeats.
    // Row 2: end of row at once. Row 3: repeat of 9 values stops at the row's end.
    std::vector<uint8_t> data = {
        0x00, 0x00, 0x80, 0x40, 0x05, 0x00, 0x00, 0x00,
        0x00, 0x01, 0x41, 0x07, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC3, 0x05,
        0x00, 0x00, 0x00, 0xC3, 0x05, 0x00, 0x00, 0x00,
        0x00, 0x00, 0xC8, 0x06, 0x00, 0x00, 0x00, 0x00,
    };
    const Layout layout{8, true, false, kPreambleInCcb};
    ASSERT_EQ(DecodeCelBytes(BuildCel(SpecFor(layout, 4, 4, data))), 0);
    const std::vector<uint16_t> plut = DistinctPalette();
    const uint32_t c5 = Rgb555To888(plut[5]), c6 = Rgb555To888(plut[6]), c7 = Rgb555To888(plut[7]),
                   c9 = Rgb555To888(plut[9]);
    const uint32_t want[4][4] = {
        {kUndrawn, c5, kUndrawn, kUndrawn},
        {c7, c9, kUndrawn, kUndrawn},
        {kUndrawn, kUndrawn, kUndrawn, kUndrawn},
        {c6, c6, c6, c6},
    };
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(Pixel(x, y), want[y][x]) << x << "," << y;
}

TEST(DecodeCel, SixteenBitPacketsStopAtTheRowEnd) {
    // Width 2: transparent 1, then a literal of 3 of which one is stored; the row ends there.
    std::vector<uint8_t> data = {0x00, 0x01, 0x80, 0x42, 0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0x00, 0x00,
                                 0x00, 0x00, 0xC0, 0x03, 0xE0, 0x00, 0x00, 0x00};
    const Layout layout{16, true, true, kPreambleInCcb};
    ASSERT_EQ(DecodeCelBytes(BuildCel(SpecFor(layout, 2, 2, data))), 0);
    EXPECT_EQ(Pixel(0, 0), kUndrawn);
    EXPECT_EQ(Pixel(1, 0), Rgb555To888(0x7C00));
    EXPECT_EQ(Pixel(0, 1), Rgb555To888(0x03E0));
    EXPECT_EQ(Pixel(1, 1), kUndrawn);
}

// Whatever the cut, a pixel is either what the whole data gives or undrawn, and rows
// whose bytes all lie before the cut decode in full.
TEST(DecodeCel, CutDataNeverReadsPastTheCopyAndKeepsWhatItHolds) {
    for (const Layout& layout : AllLayouts()) {
        if (layout.uncoded || !layout.preamble) continue;
        const int32_t width = 37, height = 5;
        const std::vector<uint32_t> values = RandomPicture(layout.bpp, width, height, 11);
        std::vector<std::size_t> rowEnds;
        const std::vector<uint8_t> data = EncodeRows(layout, width, values, &rowEnds);
        ASSERT_EQ(DecodeCelBytes(BuildCel(SpecFor(layout, width, height, data))), 0);
        const std::vector<uint32_t> whole(picdata.pixels.get(), picdata.pixels.get() + values.size());
        for (std::size_t cut = 0; cut < data.size(); ++cut) {
            const std::vector<uint8_t> part(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut));
            ASSERT_EQ(DecodeCelBytes(BuildCel(SpecFor(layout, width, height, part))), 0);
            for (std::size_t i = 0; i < whole.size(); ++i) {
                const std::size_t row = i / width;
                const bool rowHeld = rowEnds[row] <= cut / 4 * 4;
                if (rowHeld || picdata.pixels[i] != whole[i]) {
                    ASSERT_EQ(picdata.pixels[i], rowHeld ? whole[i] : kUndrawn)
                        << layout.Name() << " cut " << cut << " pixel " << i;
                }
            }
        }
    }
}

TEST(DecodeCel, FreeCelReleasesThePixelDataAndThePicture) {
    const Layout layout{8, false, false, kPreambleInCcb};
    ASSERT_EQ(DecodeCelBytes(BuildCel(SpecFor(layout, 2, 2, EncodeRows(layout, 2, {1, 2, 3, 4})))), 0);
    ASSERT_TRUE(celinfo.pdat);
    ASSERT_TRUE(picdata.pixels);
    FreeCel();
    EXPECT_FALSE(celinfo.pdat);
    EXPECT_FALSE(picdata.pixels);
}

}  // namespace
}  // namespace tarnwick
