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

    // The encoders' loops. Picture words to 5:5:5 colours, and undrawn words (alpha byte
    // 0xFF) to `undrawn`; true when there was one.
    static bool To555(const uint32_t* words, int32_t count, uint32_t undrawn, uint32_t* out) {
        bool any = false;
        for (int32_t i = 0; i < count; ++i) {
            const bool isUndrawn = words[i] >> 24 == 0xFF;
            any |= isUndrawn;
            out[i] = isUndrawn ? undrawn : Rgb888To555(words[i]);
        }
        return any;
    }
    // Each value through `table` (0x8000 entries), but values with the top bit set kept as
    // they are; true when the table gave a negative entry. In place when out is values.
    static bool LookUp(const uint32_t* values, int32_t count, const int32_t* table, uint32_t* out) {
        bool negative = false;
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t v = values[i];
            const int32_t entry = table[v & 0x7FFF];
            negative |= v >> 31 == 0 && entry < 0;
            out[i] = v >> 31 ? v : static_cast<uint32_t>(entry);
        }
        return negative;
    }
    // The low byte of each value.
    static void StoreBytes(const uint32_t* values, int32_t count, uint8_t* out) {
        for (int32_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(values[i]);
    }
    // The first t in [from, to) where values[t] is not `value`; `to` when there is none.
    static int32_t RunEnd(const uint32_t* values, int32_t from, int32_t to, uint32_t value) {
        while (from < to && values[from] == value) ++from;
        return from;
    }
    // The first t in [from, to) where values[t] is values[t - 1] or `marked`; `to` when
    // there is none. From 1 on.
    static int32_t ChangesEnd(const uint32_t* values, int32_t from, int32_t to, uint32_t marked) {
        while (from < to && values[from] != values[from - 1] && values[from] != marked) ++from;
        return from;
    }
    // key[k] = first + k * delta and step[k] = word, for k below count.
    static void FillSteps(int32_t* key, uint32_t* step, int32_t count, int32_t first, int32_t delta, uint32_t word) {
        for (int32_t k = 0; k < count; ++k) {
            key[k] = first + k * delta;
            step[k] = word;
        }
    }
    // The low 16 bits of each value, big-endian.
    static void StoreBE16(const uint32_t* values, int32_t count, uint8_t* out) {
        for (int32_t i = 0; i < count; ++i) {
            out[2 * i] = static_cast<uint8_t>(values[i] >> 8);
            out[2 * i + 1] = static_cast<uint8_t>(values[i]);
        }
    }
    // Big-endian words of two 16-bit values, one from `upper` and one from `lower`: two
    // rows to a word.
    static void StoreBE16Pairs(const uint32_t* upper, const uint32_t* lower, int32_t count, uint8_t* out) {
        for (int32_t i = 0; i < count; ++i) {
            StoreBE16(upper + i, 1, out + 4 * i);
            StoreBE16(lower + i, 1, out + 4 * i + 2);
        }
    }
};

// `count` big-endian words of a 32-bit-per-pixel IMAG as picture words (see
// SlideShowLevels in vdl.h). A band's plain loop is MapThroughTable, once for each row.
void MapDeepColourPlain(const uint8_t* words, int64_t count, uint32_t* out);

}  // namespace tarnwick
