#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "formats/pixel_loops.h"

namespace tarnwick {
namespace {

constexpr uint32_t kSentinel = 0xDEADBEEF;

// Every run length up to past the longest packet, with sentinels on both sides that the
// run must leave alone: the AVX2 kit works in overlapping groups of eight or sixteen.
template <class Runs>
void CheckRuns() {
    std::mt19937 rng(7);
    std::vector<uint32_t> palette(32);
    for (uint32_t& c : palette) c = rng();
    for (int32_t count = 0; count <= 70; ++count) {
        std::vector<uint8_t> values(static_cast<std::size_t>(count));
        for (uint8_t& v : values) v = static_cast<uint8_t>(rng());
        std::vector<uint32_t> out(static_cast<std::size_t>(count) + 2, kSentinel);
        Runs::Map32(values.data(), count, palette.data(), out.data() + 1);
        EXPECT_EQ(out.front(), kSentinel) << count;
        EXPECT_EQ(out.back(), kSentinel) << count;
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(out[i + 1], palette[values[i] & 31]) << count << " " << i;

        std::fill(out.begin(), out.end(), kSentinel);
        Runs::Fill(out.data() + 1, count, 0x00ABCDEF);
        EXPECT_EQ(out.front(), kSentinel) << count;
        EXPECT_EQ(out.back(), kSentinel) << count;
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(out[i + 1], 0x00ABCDEFu) << count << " " << i;

        // Big-endian colours, and the same bytes as pairs split into two rows.
        std::vector<uint8_t> colors(4 * static_cast<std::size_t>(count));
        for (uint8_t& c : colors) c = static_cast<uint8_t>(rng());
        std::fill(out.begin(), out.end(), kSentinel);
        Runs::Rgb555(colors.data(), count, out.data() + 1);
        EXPECT_EQ(out.front(), kSentinel) << count;
        EXPECT_EQ(out.back(), kSentinel) << count;
        for (int32_t i = 0; i < count; ++i)
            ASSERT_EQ(out[i + 1], Rgb555To888(ReadBE16(&colors[2 * i]))) << count << " " << i;

        std::vector<uint32_t> lower(out.size(), kSentinel);
        std::fill(out.begin(), out.end(), kSentinel);
        Runs::Rgb555Pairs(colors.data(), count, out.data() + 1, lower.data() + 1);
        for (const auto* row : {&out, &lower}) {
            EXPECT_EQ(row->front(), kSentinel) << count;
            EXPECT_EQ(row->back(), kSentinel) << count;
        }
        for (int32_t i = 0; i < count; ++i) {
            ASSERT_EQ(out[i + 1], Rgb555To888(ReadBE16(&colors[4 * i]))) << count << " " << i;
            ASSERT_EQ(lower[i + 1], Rgb555To888(ReadBE16(&colors[4 * i + 2]))) << count << " " << i;
        }
    }
}

TEST(PixelRuns, PlainRunsWriteExactlyTheirRun) { CheckRuns<PlainRuns>(); }

TEST(PixelRuns, Avx2RunsWriteExactlyTheirRun) {
#ifdef TARNWICK_HAVE_AVX2_LOOPS
    if (!ProcessorHasAvx2()) GTEST_SKIP() << "this processor has no AVX2";
    CheckRuns<Avx2Runs>();
#else
    GTEST_SKIP() << "built without the AVX2 loops";
#endif
}

}  // namespace
}  // namespace tarnwick
