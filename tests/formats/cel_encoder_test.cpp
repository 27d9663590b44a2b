// CEL pixel data written and read back: every depth, packing and coding; the packed rows'
// lengths against the fewest bits the packet rules allow.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "core/bytes.h"
#include "formats/cel_packer.h"
#include "formats/cel_writer.h"
#include "formats/cel_test_util.h"

namespace tarnwick {
namespace {

constexpr uint32_t kUndrawn = 0xFF000000;

// A colour whose parts 3:3:2 holds exactly, never black: k from 0 to 31.
uint32_t Colour(uint32_t k) {
    const uint32_t r = (k % 7 + 1) << 5, g = (k / 7 % 4 * 2) << 5, b = (k % 3) << 6;
    return r | g << 8 | b << 16;
}

// 150 x 6: a run longer than a packet, values all different, transparent pixels inside
// and at the end of a row, a row all transparent, random values, and alternating ones.
Picture TestPicture(int32_t colours, bool transparent) {
    const int32_t width = 150, height = 6;
    Picture picture = Picture::Allocate(width, height, PixelOrder::RedLow).value();
    std::mt19937 random(7);
    for (int32_t x = 0; x < width; ++x) {
        const auto c = static_cast<uint32_t>(colours);
        picture.row(0)[x] = Colour(0);
        picture.row(1)[x] = Colour(static_cast<uint32_t>(x) % c);
        picture.row(2)[x] = transparent && (x >= 120 || (x > 40 && x < 50)) ? kUndrawn : Colour(static_cast<uint32_t>(x / 5) % c);
        picture.row(3)[x] = transparent ? kUndrawn : Colour(1 % c);
        picture.row(4)[x] = random() % 8 == 0 && transparent ? kUndrawn : Colour(random() % c);
        picture.row(5)[x] = Colour(static_cast<uint32_t>(x % 2) % c);
    }
    return picture;
}

// Walks the packed rows as the format lays them out and checks that each row's packets
// end within the words its offset field gives it.
void ExpectRowsHoldTheirPackets(const std::vector<uint8_t>& data, int32_t width, int32_t height, int32_t bpp) {
    const int fieldBytes = bpp >= 8 ? 2 : 1;
    std::size_t rowAt = 0;
    for (int32_t y = 0; y < height; ++y) {
        ASSERT_LE(rowAt + fieldBytes, data.size()) << "row " << y;
        const uint32_t field = fieldBytes == 2 ? ReadBE16(data.data() + rowAt) : data[rowAt];
        const std::size_t rowBits = (field + 2) * 32;
        std::size_t bit = 8 * fieldBytes;
        const auto read = [&](int n) {
            uint32_t v = 0;
            for (int i = 0; i < n; ++i, ++bit) v = v << 1 | (data.at(rowAt + bit / 8) >> (7 - bit % 8) & 1);
            return v;
        };
        for (int32_t x = 0; x < width;) {
            const uint32_t header = read(8);
            const int32_t count = static_cast<int32_t>(header & 63) + 1;
            if (header >> 6 == 0) break;
            if (header >> 6 == 1) bit += static_cast<std::size_t>(bpp) * count;
            if (header >> 6 == 3) bit += static_cast<std::size_t>(bpp);
            x += count;
        }
        EXPECT_LE(bit, rowBits) << "row " << y << " runs past its offset field";
        rowAt += rowBits / 8;
    }
    EXPECT_EQ(rowAt, data.size());
}

struct FormCase {
    int32_t bpp;
    bool uncoded, packed, leftRight;
};

std::string Name(const FormCase& c) {
    return std::to_string(c.bpp) + (c.uncoded ? " uncoded" : " coded") + (c.packed ? " packed" : " unpacked") +
           (c.leftRight ? " lrform" : "");
}

TEST(CelEncoder, EveryFormDecodesToThePicture) {
    const FormCase cases[] = {
        {1, false, true, false},  {1, false, false, false}, {2, false, true, false},  {2, false, false, false},
        {4, false, true, false},  {4, false, false, false}, {6, false, true, false},  {6, false, false, false},
        {8, false, true, false},  {8, false, false, false}, {8, true, true, false},   {8, true, false, false},
        {16, false, true, false}, {16, false, false, false}, {16, true, true, false}, {16, true, false, false},
        {16, true, false, true},
    };
    for (const FormCase& c : cases) {
        const CelForm form{c.bpp, c.uncoded, c.packed, c.leftRight, false};
        // Unpacked coded rows give black a palette entry of its own.
        const int32_t colours = std::min(form.PaletteEntries(), 32) - (c.packed || c.uncoded ? 0 : 1);
        const Picture picture = TestPicture(colours, true);
        const Result<std::vector<uint8_t>> file = EncodeCel(picture, form);
        ASSERT_TRUE(file) << Name(c) << ": " << file.error().Message();
        const Result<CelFile> cel = testing::LoadCelBytes(*file);
        ASSERT_TRUE(cel) << Name(c);
        EXPECT_EQ(cel->BitsPerPixel(), c.bpp) << Name(c);
        EXPECT_EQ(cel->Uncoded(), c.uncoded) << Name(c);
        EXPECT_EQ(cel->Packed(), c.packed) << Name(c);
        if (c.packed) ExpectRowsHoldTheirPackets(cel->pdat, picture.width(), picture.height(), c.bpp);
        const Result<Picture> decoded = DecodeCel(*cel);
        ASSERT_TRUE(decoded) << Name(c);
        for (int64_t i = 0; i < picture.pixelCount(); ++i) {
            const uint32_t want = picture.pixels()[i], got = decoded->pixels()[i];
            // An unpacked row's transparent pixel is colour 0, which the console leaves
            // undrawn; a decoder may show it either way.
            if (want == kUndrawn && !c.packed && (got == 0 || got == kUndrawn)) continue;
            ASSERT_EQ(got, want) << Name(c) << " at " << i % picture.width() << "," << i / picture.width();
        }
    }
}

// The fewest bits of packets for a row, from the packet rules alone: a literal of 1 to 64
// drawn values, a repeat of 1 to 64 equal values, a transparent run of 1 to 64, and an
// end-of-row packet when the row ends in transparent pixels.
int64_t FewestBits(const std::vector<uint32_t>& row, int bpp) {
    const auto n = row.size();
    std::vector<int64_t> best(n + 1, INT64_MAX / 2);
    best[0] = 0;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t len = 1; len <= 64 && len <= i; ++len) {
            const std::size_t j = i - len;
            const bool allTransparent = std::all_of(row.begin() + j, row.begin() + i, [](uint32_t v) { return v == kTransparentValue; });
            const bool noneTransparent = std::none_of(row.begin() + j, row.begin() + i, [](uint32_t v) { return v == kTransparentValue; });
            const bool allEqual = std::all_of(row.begin() + j, row.begin() + i, [&](uint32_t v) { return v == row[j]; });
            if (allTransparent) best[i] = std::min(best[i], best[j] + 8);
            if (noneTransparent) best[i] = std::min(best[i], best[j] + 8 + static_cast<int64_t>(len) * bpp);
            if (noneTransparent && allEqual) best[i] = std::min(best[i], best[j] + 8 + bpp);
        }
    std::size_t drawn = n;
    while (drawn > 0 && row[drawn - 1] == kTransparentValue) --drawn;
    return best[drawn] + (drawn < n ? 8 : 0);
}

TEST(CelEncoder, PackedRowsAreAsShortAsThePacketsAllow) {
    std::mt19937 random(11);
    PackedRowWriter writer;
    for (const int bpp : {1, 4, 6, 8, 16}) {
        for (int trial = 0; trial < 300; ++trial) {
            const auto width = static_cast<int32_t>(1 + random() % 200);
            std::vector<uint32_t> row;
            // Runs of random lengths, so that repeats, literals and transparent runs compete.
            while (row.size() < static_cast<std::size_t>(width)) {
                const uint32_t v = random() % 5 == 0 ? kTransparentValue : random() % (bpp == 1 ? 2 : 4);
                row.insert(row.end(), std::min<std::size_t>(1 + random() % (random() % 3 == 0 ? 90 : 4), width - row.size()), v);
            }
            std::vector<uint8_t> out;
            ASSERT_TRUE(writer.Append(row.data(), width, bpp, out));
            const int64_t bits = (bpp >= 8 ? 16 : 8) + FewestBits(row, bpp);
            EXPECT_EQ(static_cast<int64_t>(out.size()), std::max<int64_t>(8, (bits + 31) / 32 * 4))
                << "bpp " << bpp << " width " << width;
        }
    }
}

}  // namespace
}  // namespace tarnwick
