#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/bytes.h"
#include "formats/palette_hash.h"

namespace tarnwick {
namespace {

constexpr uint32_t kUndrawnValue = 0xFFFFFFFF;

// Every colour there is, as picture words with bits below the five that count, a few
// undrawn words among them, against palettes with repeated entries and entries past the
// depth's reach: each colour must come back as the first entry that gives it, or as missing.
TEST(PaletteHash, EveryColourFindsItsFirstEntryOrNone) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 24; ++trial) {
        const int32_t entries = trial % 3 == 0 ? 16 : 32;
        std::vector<uint16_t> plut(32);
        for (uint16_t& c : plut) c = static_cast<uint16_t>(rng() & 0xFFFF);  // bit 15 plays no part
        for (int k = 0; k < 4; ++k) plut[rng() % 32] = plut[rng() % 32];
        const std::optional<PaletteHash> hash = HashPalette(plut, entries);
        ASSERT_TRUE(hash) << trial;

        std::vector<uint32_t> words;
        std::vector<int64_t> want;
        for (uint32_t c = 0; c < 0x8000; ++c) {
            if (rng() % 50 == 0) {
                words.push_back(0xFF000000u | (rng() & 0xFFFFFF));
                want.push_back(kUndrawnValue);
            }
            words.push_back(Rgb555To888(static_cast<uint16_t>(c)) | (rng() & 0x070707));
            int64_t entry = -1;
            for (int32_t i = entries - 1; i >= 0; --i)
                if ((plut[static_cast<std::size_t>(i)] & 0x7FFF) == c) entry = i;
            want.push_back(entry);
        }
        // Runs of every length up to past a vector group, then the rest.
        std::size_t at = 0;
        for (std::size_t count = 0; at < words.size(); at += count, ++count) {
            count = std::min(count, words.size() - at);
            std::vector<uint32_t> out(count + 1, 0xDEADBEEF);
            bool anyUndrawn = false;
            const bool missing =
                LookUpHashed(*hash, words.data() + at, static_cast<int64_t>(count), kUndrawnValue, out.data(), anyUndrawn);
            EXPECT_EQ(out.back(), 0xDEADBEEF);
            bool wantMissing = false, wantUndrawn = false;
            for (std::size_t i = 0; i < count; ++i) {
                const int64_t w = want[at + i];
                wantMissing |= w < 0;
                wantUndrawn |= w == kUndrawnValue;
                if (w >= 0) {
                    ASSERT_EQ(out[i], static_cast<uint32_t>(w)) << trial << " word " << at + i;
                }
            }
            ASSERT_EQ(missing, wantMissing) << trial << " at " << at << " count " << count;
            ASSERT_EQ(anyUndrawn, wantUndrawn) << trial << " at " << at << " count " << count;
        }
    }
}

// A palette with no entries finds nothing.
TEST(PaletteHash, NoEntriesFindNothing) {
    const std::vector<uint16_t> plut(32, 0);
    const std::optional<PaletteHash> hash = HashPalette(plut, 0);
    ASSERT_TRUE(hash);
    const std::vector<uint32_t> black(40, 0);
    std::vector<uint32_t> out(black.size());
    bool anyUndrawn = false;
    EXPECT_TRUE(LookUpHashed(*hash, black.data(), static_cast<int64_t>(black.size()), kUndrawnValue, out.data(), anyUndrawn));
    EXPECT_FALSE(anyUndrawn);
}

}  // namespace
}  // namespace tarnwick
