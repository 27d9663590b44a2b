#pragma once
// The plain loops, for any processor: the rule that every set of vector loops is tested
// against and must match bit for bit.

#include <algorithm>
#include <cstdint>

#include "core/bytes.h"

namespace tarnwick {

// Pixel runs, the inner loops of the picture decoders.
struct PlainRuns {
    // out[i] = palette[values[i] & 31].
    static void Map32(const uint8_t* values, int32_t count, const uint32_t* palette, uint32_t* out) {
        for (int32_t i = 0; i < count; ++i) out[i] = palette[values[i] & 31];
    }
    static void Fill(uint32_t* out, int32_t count, uint32_t color) { std::fill_n(out, count, color); }
    // 16-bit big-endian 5:5:5 colours to picture words.
    static void Rgb555(const uint8_t* colors, int32_t count, uint32_t* out) {
        for (int32_t i = 0; i < count; ++i) out[i] = Rgb555To888(ReadBE16(colors + 2 * i));
    }
    // Big-endian words of two 5:5:5 colours: the first half to `upper`, the second to `lower`.
    static void Rgb555Pairs(const uint8_t* words, int32_t count, uint32_t* upper, uint32_t* lower) {
        for (int32_t i = 0; i < count; ++i) {
            upper[i] = Rgb555To888(ReadBE16(words + 4 * i));
            lower[i] = Rgb555To888(ReadBE16(words + 4 * i + 2));
        }
    }
};

// `count` big-endian words of a 32-bit-per-pixel IMAG as picture words (see
// SlideShowLevels in vdl.h). A band's plain loop is MapThroughTable, once for each row.
void MapDeepColourPlain(const uint8_t* words, int64_t count, uint32_t* out);

}  // namespace tarnwick
