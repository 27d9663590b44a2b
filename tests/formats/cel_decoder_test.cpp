#include "formats/cel_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cel_builder.h"
#include "cel_test_util.h"
#include "core/bytes.h"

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

// Entry i is the grey of level i in every 5-bit component, so its pixel word is plainly
// i * 8 in red, green and blue.
std::vector<uint16_t> GreyPalette() {
    std::vector<uint16_t> plut;
    for (uint16_t i = 0; i < 32; ++i) plut.push_back(static_cast<uint16_t>(i << 10 | i << 5 | i));
    return plut;
}
constexpr uint32_t GreyWord(uint32_t level) { return level * 8 * 0x010101u; }

uint32_t Pixel(const Picture& picture, int32_t x, int32_t y) { return picture.row(y)[x]; }

// Uncoded values with their pixel words worked out by hand (red in the low byte).
struct Known {
    uint32_t value;
    uint32_t word;
};
const Known kUncoded8[] = {
    {0xFF, 0x00C0E0E0}, {0xE0, 0x000000E0}, {0x1C, 0x0000E000}, {0x03, 0x00C00000},
    {0x92, 0x00808080}, {0x49, 0x00404040}, {0x00, 0x00000000},
};
const Known kUncoded16[] = {
    {0x7C00, 0x000000F8}, {0x03E0, 0x0000F800}, {0x001F, 0x00F80000}, {0x7FFF, 0x00F8F8F8},
    {0xFFFF, 0x00F8F8F8}, {0x8000, 0x00000000}, {0x0421, 0x00080808}, {0x4210, 0x00808080},
};

TEST(BitReader, ReadsAcrossBytesAndReportsThePosition) {
    const uint8_t bytes[] = {0xB4, 0x5F};
    BitReader bits;
    EXPECT_EQ(bits.Read(bytes, 6), 0x2Du);
    EXPECT_EQ(bits.bytesused(), 0);
    EXPECT_EQ(bits.bitpos(), 6);
    EXPECT_EQ(bits.Read(bytes, 8), 0x17u);
    EXPECT_EQ(bits.bytesused(), 1);
    EXPECT_EQ(bits.bitpos(), 6);
    bits.SetBitpos(0);
    EXPECT_EQ(bits.Read(bytes, 8), 0xB4u);
    EXPECT_EQ(bits.bytesused(), 1);
    EXPECT_EQ(bits.bitpos(), 0);
    bits.SetBitpos(3);
    EXPECT_EQ(bits.Read(bytes, 13), 0x145Fu);
    EXPECT_EQ(bits.bytesused(), 2);
    EXPECT_EQ(bits.bitpos(), 0);
}

TEST(CelColors, UncodedEightBitsAreThreeThreeTwo) {
    CelFile cel;
    cel.ccb[13] = DepthCode(8) | kUncoded;
    for (const Known& k : kUncoded8) EXPECT_EQ(MapIndexedColor(cel, k.value, 8), k.word) << k.value;
}

TEST(CelColors, CodedValuesUseTheirLowFiveBits) {
    CelFile cel;
    const std::vector<uint16_t> plut = GreyPalette();
    std::copy(plut.begin(), plut.end(), cel.plut);
    cel.ccb[13] = DepthCode(8);
    EXPECT_EQ(MapIndexedColor(cel, 0xE3, 8), 0x00181818u);
    EXPECT_EQ(MapIndexedColor(cel, 0x3F, 6), 0x00F8F8F8u);
    EXPECT_EQ(MapColor16(cel, 0x7FE3), 0x00181818u);
    cel.ccb[13] = DepthCode(16) | kUncoded;
    for (const Known& k : kUncoded16) EXPECT_EQ(MapColor16(cel, k.value), k.word) << k.value;
    EXPECT_EQ(MapIndexedColor(cel, 0x0F, 4), 0x00787878u);  // the flag plays no part below 8 bits
}

TEST(DecodeCel, DepthCodesZeroAndSevenAreNotDecoded) {
    EXPECT_EQ(kBitsPerPixelByDepth[0], -1);
    EXPECT_EQ(kBitsPerPixelByDepth[7], -1);
    for (uint32_t code : {0u, 7u}) {
        CelSpec spec;
        spec.width = spec.height = 1;
        spec.flags = kPreambleInCcb;
        spec.pre0 = code;
        spec.pixels.assign(8, 0);
        const Result<Picture> picture = DecodeCelBytes(BuildCel(spec));
        ASSERT_FALSE(picture) << code;
        EXPECT_EQ(picture.error().cause, "depth code " + std::to_string(code) + " is not decoded");
        EXPECT_EQ(picture.error().code, ErrorCode::Unsupported) << code;
    }
}

// Random values with runs, so that packed rows hold both literal and repeat packets; for
// uncoded 8 and 16 bits they are drawn from the values of known colour.
std::vector<uint32_t> RandomPicture(int bpp, bool uncoded, int32_t width, int32_t height, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> values(static_cast<std::size_t>(width * height));
    const uint32_t mask = bpp == 16 ? 0xFFFF : (1u << bpp) - 1;
    const auto draw = [&]() -> uint32_t {
        if (uncoded && bpp == 8) return kUncoded8[rng() % std::size(kUncoded8)].value;
        if (uncoded && bpp == 16) return kUncoded16[rng() % std::size(kUncoded16)].value;
        return rng() & mask;
    };
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = (i > 0 && rng() % 2) ? values[i - 1] : draw();
    return values;
}

// The word a value must become: a grey palette entry by its low five bits, or a known colour.
uint32_t Expected(uint32_t v, int bpp, bool uncoded) {
    const auto known = [v](const auto& table) {
        for (const Known& k : table)
            if (k.value == v) return k.word;
        ADD_FAILURE() << "no known colour for " << v;
        return 0u;
    };
    if (uncoded && bpp == 8) return known(kUncoded8);
    if (uncoded && bpp == 16) return known(kUncoded16);
    return GreyWord(v % 32);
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
    spec.plut = GreyPalette();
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
    for (const Layout& layout : AllLayouts()) {
        for (int32_t width : {1, 3, 13, 70, 130}) {
            const int32_t height = 4;
            const std::vector<uint32_t> values =
                RandomPicture(layout.bpp, layout.uncoded, width, height, static_cast<unsigned>(width));
            const Result<Picture> picture =
                DecodeCelBytes(BuildCel(SpecFor(layout, width, height, EncodeRows(layout, width, values))));
            ASSERT_TRUE(picture) << layout.Name();
            ASSERT_EQ(picture->width(), width);
            EXPECT_EQ(picture->order(), PixelOrder::RedLow);
            for (std::size_t i = 0; i < values.size(); ++i)
                ASSERT_EQ(picture->pixels()[i], Expected(values[i], layout.bpp, layout.uncoded))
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
        const std::vector<uint32_t> values = RandomPicture(c.bpp, true, c.width, 3, 7);
        const std::vector<uint8_t> data = EncodeRows(layout, c.width, values);
        ASSERT_EQ(data.size(), 3 * c.stride) << c.bpp;
        const Result<Picture> picture = DecodeCelBytes(BuildCel(SpecFor(layout, c.width, 3, data)));
        ASSERT_TRUE(picture);
        EXPECT_EQ(Pixel(*picture, 0, 2), Expected(values[2 * static_cast<std::size_t>(c.width)], c.bpp, true))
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
    const Result<Picture> picture = DecodeCelBytes(BuildCel(SpecFor(layout, 4, 4, data)));
    ASSERT_TRUE(picture);
    const uint32_t c5 = 0x00282828, c6 = 0x00303030, c7 = 0x00383838, c9 = 0x00484848;
    const uint32_t want[4][4] = {
        {kUndrawn, c5, kUndrawn, kUndrawn},
        {c7, c9, kUndrawn, kUndrawn},
        {kUndrawn, kUndrawn, kUndrawn, kUndrawn},
        {c6, c6, c6, c6},
    };
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(Pixel(*picture, x, y), want[y][x]) << x << "," << y;
}

TEST(DecodeCel, PackedRowsReadTheirLastPacketWholePastTheirOffsetField) {
    // Width 8, two rows; row 0's field says it is two words long. Its packets fill those
    // words up to a repeat header in the last byte, whose value is row 1's first byte (at
    // 16 bits, its first two, read as red): row 0 takes that value, and row 1 still starts
    // where the field says.
    struct Case {
        int bpp;
        std::vector<uint8_t> data;
        std::vector<uint32_t> row0;
        uint32_t row1;
    };
    const uint32_t c5 = GreyWord(5), c6 = GreyWord(6), c7 = GreyWord(7), c8 = GreyWord(8), c10 = GreyWord(10);
    const uint32_t blue = 0x00F80000, green = 0x0000F800, red = 0x000000F8;
    const Case cases[] = {
        {8,
         {0x00, 0x00, 0x43, 0x05, 0x06, 0x07, 0x08, 0xC3,  //
          0x0A, 0x00, 0xC7, 0x0B, 0x00, 0x00, 0x00, 0x00},
         {c5, c6, c7, c8, c10, c10, c10, c10},
         GreyWord(11)},
        {16,
         {0x00, 0x00, 0x41, 0x00, 0x1F, 0x03, 0xE0, 0xC5,  //
          0x7C, 0x00, 0xC7, 0x7F, 0xFF, 0x00, 0x00, 0x00},
         {blue, green, red, red, red, red, red, red},
         0x00F8F8F8},
    };
    for (const Case& c : cases) {
        const Layout layout{c.bpp, true, c.bpp == 16, kPreambleInCcb};
        const Result<Picture> picture = DecodeCelBytes(BuildCel(SpecFor(layout, 8, 2, c.data)));
        ASSERT_TRUE(picture) << c.bpp;
        for (int32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(Pixel(*picture, x, 0), c.row0[static_cast<std::size_t>(x)]) << c.bpp << " x " << x;
            EXPECT_EQ(Pixel(*picture, x, 1), c.row1) << c.bpp << " x " << x;
        }
    }
}

TEST(DecodeCel, SixteenBitPacketsStopAtTheRowEnd) {
    // Width 2: transparent 1, then a literal of 3 of which one is stored; the row ends there.
    std::vector<uint8_t> data = {0x00, 0x01, 0x80, 0x42, 0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0x00, 0x00,
                                 0x00, 0x00, 0xC0, 0x03, 0xE0, 0x00, 0x00, 0x00};
    const Layout layout{16, true, true, kPreambleInCcb};
    const Result<Picture> picture = DecodeCelBytes(BuildCel(SpecFor(layout, 2, 2, data)));
    ASSERT_TRUE(picture);
    EXPECT_EQ(Pixel(*picture, 0, 0), kUndrawn);
    EXPECT_EQ(Pixel(*picture, 1, 0), 0x000000F8u);
    EXPECT_EQ(Pixel(*picture, 0, 1), 0x0000F800u);
    EXPECT_EQ(Pixel(*picture, 1, 1), kUndrawn);
}

// Whatever the cut, a pixel is either what the whole data gives or undrawn, and rows
// whose bytes all lie before the cut decode in full.
TEST(DecodeCel, CutDataNeverReadsPastTheCopyAndKeepsWhatItHolds) {
    for (const Layout& layout : AllLayouts()) {
        if (layout.uncoded || !layout.preamble) continue;
        const int32_t width = 37, height = 5;
        const std::vector<uint32_t> values = RandomPicture(layout.bpp, false, width, height, 11);
        std::vector<std::size_t> rowEnds;
        const std::vector<uint8_t> data = EncodeRows(layout, width, values, &rowEnds);
        const Result<Picture> full = DecodeCelBytes(BuildCel(SpecFor(layout, width, height, data)));
        ASSERT_TRUE(full);
        const std::vector<uint32_t> whole(full->pixels(), full->pixels() + values.size());
        for (std::size_t cut = 0; cut < data.size(); ++cut) {
            const std::vector<uint8_t> part(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut));
            const Result<Picture> picture = DecodeCelBytes(BuildCel(SpecFor(layout, width, height, part)));
            ASSERT_TRUE(picture);
            for (std::size_t i = 0; i < whole.size(); ++i) {
                const std::size_t row = i / width;
                const bool rowHeld = rowEnds[row] <= cut / 4 * 4;
                const uint32_t got = picture->pixels()[i];
                if (rowHeld || got != whole[i]) {
                    ASSERT_EQ(got, rowHeld ? whole[i] : kUndrawn)
                        << layout.Name() << " cut " << cut << " pixel " << i;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tarnwick
