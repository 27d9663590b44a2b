#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "formats/pixel_loops.h"

namespace tarnwick {
namespace {

constexpr uint32_t kSentinel = 0xDEADBEEF;

// A random 3DO colour built from its parts, with the pixel word those parts make (red in
// the low byte, each 5-bit part in the top of its byte); bit 15 set at random, as it
// plays no part.
struct Colour {
    uint8_t high, low;  // big-endian bytes
    uint32_t word;
};
Colour RandomColour(std::mt19937& rng) {
    const uint32_t r = rng() % 32, g = rng() % 32, b = rng() % 32;
    const uint32_t c = (rng() % 2) << 15 | r << 10 | g << 5 | b;
    return {static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), r * 8 | g * 8 << 8 | b * 8 << 16};
}

// Every run length up to past the longest packet, with sentinels on both sides that the
// run must leave alone: the AVX2 kit works in overlapping groups of eight or sixteen.
template <class Runs>
void CheckRuns() {
    std::mt19937 rng(7);
    std::vector<uint32_t> palette(32);
    for (uint32_t& c : palette) c = rng();
    for (int32_t count = 0; count <= 70; ++count) {
        // Each value is an entry number with random bits above the five that count.
        std::vector<uint8_t> values(static_cast<std::size_t>(count));
        std::vector<uint32_t> entries(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            entries[i] = rng() % 32;
            values[i] = static_cast<uint8_t>(entries[i] | (rng() % 8) << 5);
        }
        std::vector<uint32_t> out(static_cast<std::size_t>(count) + 2, kSentinel);
        Runs::Map32(values.data(), count, palette.data(), out.data() + 1);
        EXPECT_EQ(out.front(), kSentinel) << count;
        EXPECT_EQ(out.back(), kSentinel) << count;
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(out[i + 1], palette[entries[i]]) << count << " " << i;

        std::fill(out.begin(), out.end(), kSentinel);
        Runs::Fill(out.data() + 1, count, 0x00ABCDEF);
        EXPECT_EQ(out.front(), kSentinel) << count;
        EXPECT_EQ(out.back(), kSentinel) << count;
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(out[i + 1], 0x00ABCDEFu) << count << " " << i;

        // Big-endian colours, and the same bytes as pairs split into two rows.
        std::vector<Colour> parts(2 * static_cast<std::size_t>(count));
        std::vector<uint8_t> colors;
        for (Colour& c : parts) {
            c = RandomColour(rng);
            colors.push_back(c.high);
            colors.push_back(c.low);
        }
        std::fill(out.begin(), out.end(), kSentinel);
        Runs::Rgb555(colors.data(), count, out.data() + 1);
        EXPECT_EQ(out.front(), kSentinel) << count;
        EXPECT_EQ(out.back(), kSentinel) << count;
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(out[i + 1], parts[i].word) << count << " " << i;

        std::vector<uint32_t> lower(out.size(), kSentinel);
        std::fill(out.begin(), out.end(), kSentinel);
        Runs::Rgb555Pairs(colors.data(), count, out.data() + 1, lower.data() + 1);
        for (const auto* row : {&out, &lower}) {
            EXPECT_EQ(row->front(), kSentinel) << count;
            EXPECT_EQ(row->back(), kSentinel) << count;
        }
        for (int32_t i = 0; i < count; ++i) {
            ASSERT_EQ(out[i + 1], parts[2 * i].word) << count << " " << i;
            ASSERT_EQ(lower[i + 1], parts[2 * i + 1].word) << count << " " << i;
        }

        // The encoders' way back: picture words, with bits below the five that count and
        // some undrawn (alpha 0xFF), to colours; then values to big-endian bytes, alone
        // and two rows to a word, of which only the low 16 bits count.
        std::vector<uint32_t> words(static_cast<std::size_t>(count)), colours(words.size());
        bool anyUndrawn = false;
        for (std::size_t i = 0; i < words.size(); ++i) {
            const bool undrawn = rng() % 5 == 0;
            anyUndrawn |= undrawn;
            words[i] = undrawn ? 0xFF000000u | (rng() & 0xFFFFFF) : parts[i].word | (rng() & 0x070707);
            colours[i] = undrawn ? kSentinel - 1 : (uint32_t{parts[i].high} << 8 | parts[i].low) & 0x7FFF;
        }
        std::fill(out.begin(), out.end(), kSentinel);
        EXPECT_EQ(Runs::To555(words.data(), count, kSentinel - 1, out.data() + 1), anyUndrawn) << count;
        EXPECT_EQ(out.front(), kSentinel) << count;
        EXPECT_EQ(out.back(), kSentinel) << count;
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(out[i + 1], colours[i]) << count << " " << i;

        std::vector<uint8_t> bytes(4 * static_cast<std::size_t>(count) + 2, 0xEE);
        Runs::StoreBE16(colours.data(), count, bytes.data() + 1);
        EXPECT_EQ(bytes[0], 0xEE) << count;
        EXPECT_EQ(bytes[2 * static_cast<std::size_t>(count) + 1], 0xEE) << count;
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(ReadBE16(bytes.data() + 1 + 2 * i), colours[i] & 0xFFFF) << count << " " << i;

        std::fill(bytes.begin(), bytes.end(), 0xEE);
        Runs::StoreBE16Pairs(colours.data(), words.data(), count, bytes.data() + 1);
        EXPECT_EQ(bytes.front(), 0xEE) << count;
        EXPECT_EQ(bytes.back(), 0xEE) << count;
        for (int32_t i = 0; i < count; ++i) {
            ASSERT_EQ(ReadBE16(bytes.data() + 1 + 4 * i), colours[i] & 0xFFFF) << count << " " << i;
            ASSERT_EQ(ReadBE16(bytes.data() + 3 + 4 * i), words[i] & 0xFFFF) << count << " " << i;
        }
    }
}

// The packer's loops: low bytes, where a run of one value ends and where a stretch of
// values that each differ from the last does, and the steps it fills in.
template <class Runs>
void CheckPackerRuns() {
    std::mt19937 rng(9);
    constexpr uint32_t kMarked = 0xFFFFFFFF;
    for (int32_t count = 0; count <= 140; ++count) {
        // Runs of one value, transparent or not, by turns with values that each differ.
        std::vector<uint32_t> values;
        while (values.size() < static_cast<std::size_t>(count)) {
            const uint32_t run = rng() % 4 == 0 ? kMarked : rng() % 3;
            for (uint32_t k = 1 + rng() % 20; k > 0; --k) values.push_back(run);
            for (uint32_t k = rng() % 20; k > 0; --k) values.push_back(rng() % 16 == 0 ? kMarked : rng());
        }
        values.resize(static_cast<std::size_t>(count));
        std::vector<uint8_t> bytes(values.size() + 2, 0xEE);
        Runs::StoreBytes(values.data(), count, bytes.data() + 1);
        EXPECT_EQ(bytes.front(), 0xEE) << count;
        EXPECT_EQ(bytes.back(), 0xEE) << count;
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(bytes[i + 1], values[i] & 0xFF) << count << " " << i;

        // Every start and end, against the ends walked one value at a time.
        for (int32_t from = 1; from <= count; ++from)
            for (int32_t to = from; to <= count; to += 1 + to / 16) {
                int32_t run = from, changes = from;
                while (run < to && values[run] == values[from - 1]) ++run;
                while (changes < to && values[changes] != values[changes - 1] && values[changes] != kMarked) ++changes;
                ASSERT_EQ(Runs::RunEnd(values.data(), from, to, values[from - 1]), run) << count << " " << from << " " << to;
                ASSERT_EQ(Runs::ChangesEnd(values.data(), from, to, kMarked), changes) << count << " " << from << " " << to;
            }

        std::vector<int32_t> key(values.size() + 2, -7);
        std::vector<uint32_t> step(values.size() + 2, kSentinel);
        Runs::FillSteps(key.data() + 1, step.data() + 1, count, 1000, -6, 0x1234);
        EXPECT_EQ(key.front(), -7) << count;
        EXPECT_EQ(key.back(), -7) << count;
        EXPECT_EQ(step.front(), kSentinel) << count;
        EXPECT_EQ(step.back(), kSentinel) << count;
        for (int32_t k = 0; k < count; ++k) {
            ASSERT_EQ(key[k + 1], 1000 - 6 * k) << count << " " << k;
            ASSERT_EQ(step[k + 1], 0x1234u) << count << " " << k;
        }
    }
}

TEST(PixelRuns, PlainRunsWriteExactlyTheirRun) {
    CheckRuns<PlainRuns>();
    CheckPackerRuns<PlainRuns>();
}

TEST(PixelRuns, Avx2RunsWriteExactlyTheirRun) {
#ifdef TARNWICK_HAVE_AVX2_LOOPS
    if (!ProcessorRuns(LoopSet::Avx2)) GTEST_SKIP() << "this processor has no AVX2";
    CheckRuns<Avx2Runs>();
    CheckPackerRuns<Avx2Runs>();
#else
    GTEST_SKIP() << "built without the AVX2 loops";
#endif
}

}  // namespace
}  // namespace tarnwick
