// Each set of loops the processor runs (plain, AVX2, AVX-512 byte permutes) against the
// one-value rules, on runs of every length to past two groups of 32: the machine's best
// set is what pictures take, the others are what other machines take.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/bytes.h"
#include "formats/vdl.h"

namespace tarnwick {
namespace {

constexpr TableLoops kAllLoops[] = {TableLoops::Plain, TableLoops::Avx2, TableLoops::Vbmi};

TEST(TableLoops, BandsAgreeWithTheOneValueRule) {
    std::mt19937 rng(11);
    ColourTable upper, lower;
    for (ColourTable* t : {&upper, &lower})
        for (int j = 0; j < 33; ++j) {
            t->red[j] = static_cast<uint8_t>(rng());
            t->green[j] = static_cast<uint8_t>(rng());
            t->blue[j] = static_cast<uint8_t>(rng());
        }
    for (TableLoops loops : kAllLoops) {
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
                ASSERT_EQ(top[static_cast<std::size_t>(x)], VdlColour(upper, ReadBE16(w)))
                    << static_cast<int>(loops) << " " << count << " " << x;
                ASSERT_EQ(bottom[static_cast<std::size_t>(x)], VdlColour(lower, ReadBE16(w + 2)))
                    << static_cast<int>(loops) << " " << count << " " << x;
            }
        }
    }
}

TEST(TableLoops, DeepColourAgreesWithTheOneWordRule) {
    std::mt19937 rng(12);
    for (TableLoops loops : kAllLoops) {
        if (!ProcessorRuns(loops)) continue;
        for (int64_t count = 0; count <= 70; ++count) {
            std::vector<uint8_t> bytes(static_cast<std::size_t>(4 * count));
            for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
            std::vector<uint32_t> out(static_cast<std::size_t>(count) + 1, 0xDEADBEEF);
            MapDeepColour(loops, bytes.data(), count, out.data());
            EXPECT_EQ(out.back(), 0xDEADBEEF);
            for (int64_t i = 0; i < count; ++i)
                ASSERT_EQ(out[static_cast<std::size_t>(i)], Deep24Colour(static_cast<uint32_t>(ReadBE32(bytes.data() + 4 * i))))
                    << static_cast<int>(loops) << " " << count << " " << i;
        }
    }
}

}  // namespace
}  // namespace tarnwick
