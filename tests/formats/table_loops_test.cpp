// Each set of loops the processor runs (plain, AVX2, AVX-512 byte permutes) against the
// display's rules written out here, on runs of every length to past two groups of 32: the
// machine's best set is what pictures take, the others are what other machines take.

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "core/bytes.h"
#include "formats/cel_builder.h"
#include "formats/vdl.h"

namespace tarnwick {
namespace {

constexpr LoopSet kAllLoops[] = {LoopSet::Plain, LoopSet::Avx2, LoopSet::Vbmi};

// A 16-bit value through a colour table set: each 5-bit part (red 10-14, green 5-9, blue
// 0-4) picks its colour's level from its register, and a value whose parts are all 0
// shows the background register. As a picture word, red in bits 0-7.
uint32_t TableColour(const PackedColourTable& table, uint16_t value) {
    const bool background = (value & 0x7FFF) == 0;
    const uint32_t red = table.rgb[background ? 32 : value >> 10 & 31] >> 16 & 0xFF;
    const uint32_t green = table.rgb[background ? 32 : value >> 5 & 31] >> 8 & 0xFF;
    const uint32_t blue = table.rgb[background ? 32 : value & 31] & 0xFF;
    return red | green << 8 | blue << 16;
}

// The 24-bit slide show: both halves of a word look each part up in this table, and a
// colour is the mean of the two levels, rounded down.
constexpr uint8_t kSlideLevels[32] = {0,   2,   4,   6,   8,   10,  12,  14,  241, 243, 245,
                                      247, 249, 251, 253, 255, 240, 224, 208, 192, 176, 160,
                                      144, 128, 112, 96,  80,  64,  48,  32,  16,  0};
uint32_t SlideColour(uint32_t word) {
    uint32_t out = 0;
    for (int part = 0; part < 3; ++part) {
        const int shift = 10 - 5 * part;  // red, green, blue
        const uint32_t a = kSlideLevels[word >> (16 + shift) & 31], b = kSlideLevels[word >> shift & 31];
        out |= (a + b) / 2 << (8 * part);
    }
    return out;
}

TEST(TableLoops, BandsFollowTheColourTables) {
    std::mt19937 rng(11);
    PackedColourTable upper, lower;
    for (uint32_t& reg : upper.rgb) reg = rng() & 0xFFFFFF;
    for (uint32_t& reg : lower.rgb) reg = rng() & 0xFFFFFF;
    for (LoopSet loops : kAllLoops) {
        if (!ProcessorRuns(loops)) continue;
        for (int32_t count = 0; count <= 70; ++count) {
            // Zero bytes often, so that whole values of 0 (the background) come up.
            std::vector<uint8_t> words(static_cast<std::size_t>(4 * count));
            for (uint8_t& b : words) b = static_cast<uint8_t>(rng() % 3 == 0 ? 0 : rng());
            std::vector<uint32_t> top(static_cast<std::size_t>(count) + 1, 0xDEADBEEF), bottom = top;
            MapBandThroughTables(loops, upper, lower, words.data(), count, top.data(), bottom.data());
            EXPECT_EQ(top.back(), 0xDEADBEEF);
            EXPECT_EQ(bottom.back(), 0xDEADBEEF);
            for (int32_t x = 0; x < count; ++x) {
                const uint8_t* w = words.data() + 4 * x;
                ASSERT_EQ(top[static_cast<std::size_t>(x)], TableColour(upper, ReadBE16(w)))
                    << static_cast<int>(loops) << " " << count << " " << x;
                ASSERT_EQ(bottom[static_cast<std::size_t>(x)], TableColour(lower, ReadBE16(w + 2)))
                    << static_cast<int>(loops) << " " << count << " " << x;
            }
        }
    }
}

// Lists whose entries hold whole tables (registers 0-31 in order, which the vector loops
// take at once) and near-whole ones, read as the plain loops read them word by word.
TEST(TableLoops, ListsReadAlike) {
    std::mt19937 rng(13);
    const auto whole = [&](std::vector<uint32_t>& commands, std::size_t first, std::size_t count) {
        for (uint32_t reg = 0; reg < count; ++reg)
            commands.push_back(static_cast<uint32_t>(first + reg) << 24 | (rng() & 0xFFFFFF));
    };
    std::vector<std::vector<uint32_t>> entries;
    std::vector<uint32_t> c;
    c = {0xC001602C};  // display control, a whole table, then register 0's blue alone
    whole(c, 0, 32);
    c.push_back(0x20020202);
    entries.push_back(c);
    c.clear();  // a whole table with two registers swapped
    whole(c, 0, 32);
    std::swap(c[5], c[6]);
    entries.push_back(c);
    c.clear();  // one word writing red alone amid registers in order
    whole(c, 0, 32);
    c[9] |= 0x60000000;
    entries.push_back(c);
    c.clear();  // registers 0-30 only, then a background word
    whole(c, 0, 31);
    c.push_back(0xE0123456);
    entries.push_back(c);
    c.clear();  // a few words, then a whole table twice
    whole(c, 3, 4);
    whole(c, 0, 32);
    whole(c, 0, 32);
    entries.push_back(c);

    std::vector<uint8_t> body;
    testing::AppendBE32(body, static_cast<uint32_t>(entries.size()));
    for (const std::vector<uint32_t>& commands : entries) {
        testing::AppendBE32(body, 0x00200000 | static_cast<uint32_t>(commands.size()) << 9 | 1);  // one line each
        for (int i = 0; i < 3; ++i) testing::AppendBE32(body, 0);
        for (uint32_t w : commands) testing::AppendBE32(body, w);
        for (std::size_t i = (4 + commands.size()) % 4; i != 0 && i < 4; ++i) testing::AppendBE32(body, 0xE1000000);
    }
    const int32_t lines = static_cast<int32_t>(entries.size());
    const Result<VdlTables> plain = ParseVdl(LoopSet::Plain, body.data(), body.size(), lines);
    ASSERT_TRUE(plain);
    for (LoopSet loops : {LoopSet::Avx2, LoopSet::Vbmi}) {
        if (!ProcessorRuns(loops)) continue;
        const Result<VdlTables> read = ParseVdl(loops, body.data(), body.size(), lines);
        ASSERT_TRUE(read);
        for (int32_t line = 0; line < lines; ++line) {
            EXPECT_EQ(read->ForLine(line).rgb, plain->ForLine(line).rgb) << static_cast<int>(loops) << " " << line;
            EXPECT_EQ(read->ForLine(line).fixedForTopBit, plain->ForLine(line).fixedForTopBit);
        }
    }
    // The swapped pair and the red-only word, as the plain loops read them.
    EXPECT_EQ(plain->ForLine(1).rgb[5], entries[1][6] & 0xFFFFFF);
    EXPECT_EQ(plain->ForLine(2).rgb[9], (plain->ForLine(1).rgb[9] & 0x00FFFF) | (entries[2][9] & 0xFF0000));
}

TEST(TableLoops, DeepColourIsTheMeanOfTheSlideShowLevels) {
    std::mt19937 rng(12);
    for (LoopSet loops : kAllLoops) {
        if (!ProcessorRuns(loops)) continue;
        for (int64_t count = 0; count <= 70; ++count) {
            std::vector<uint8_t> bytes(static_cast<std::size_t>(4 * count));
            for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
            std::vector<uint32_t> out(static_cast<std::size_t>(count) + 1, 0xDEADBEEF);
            MapDeepColour(loops, bytes.data(), count, out.data());
            EXPECT_EQ(out.back(), 0xDEADBEEF);
            for (int64_t i = 0; i < count; ++i) {
                const uint32_t word = static_cast<uint32_t>(ReadBE32(bytes.data() + 4 * i));
                ASSERT_EQ(out[static_cast<std::size_t>(i)], SlideColour(word)) << static_cast<int>(loops) << " " << count << " " << i;
            }
        }
    }
}

}  // namespace
}  // namespace tarnwick
