#include "formats/plain_loops.h"

#include <array>

#include "formats/vdl.h"

namespace tarnwick {
namespace {

// The sums of a value's three looked-up levels, ten bits apart: two values' sums add
// without carrying from one colour into the next.
const std::array<uint32_t, 32768>& DeepSums() {
    static const std::array<uint32_t, 32768> sums = [] {
        constexpr std::array<uint8_t, 32> levels = SlideShowLevels();
        std::array<uint32_t, 32768> t{};
        for (uint32_t v = 0; v < t.size(); ++v)
            t[v] = levels[v >> 10 & 31] | uint32_t{levels[v >> 5 & 31]} << 10 | uint32_t{levels[v & 31]} << 20;
        return t;
    }();
    return sums;
}

}  // namespace

void MapDeepColourPlain(const uint8_t* words, int64_t count, uint32_t* out) {
    const std::array<uint32_t, 32768>& sums = DeepSums();
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* w = words + 4 * i;
        const uint32_t total = sums[(w[0] << 8 | w[1]) & 0x7FFF] + sums[(w[2] << 8 | w[3]) & 0x7FFF];
        out[i] = (total >> 1 & 0xFF) | (total >> 11 & 0xFF) << 8 | (total >> 21 & 0xFF) << 16;
    }
}

}  // namespace tarnwick
