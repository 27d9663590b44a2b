#pragma once
// The AVX2 loops: pixel runs for the picture decoders (inlined into a decoder built for
// AVX2, see pixel_loops.h) and the colour table loops of vdl.h. Only for a processor that
// BestLoopSet() says runs them.

#include "formats/loop_set.h"

#ifdef TARNWICK_HAVE_AVX2_LOOPS
#include <immintrin.h>

#include <array>
#include <bit>
#include <cstdint>

#include "formats/plain_loops.h"
#include "formats/vdl.h"

namespace tarnwick {

// A run's last group overlaps the one before it rather than leaving a tail, so a run
// costs one loop and nothing is read or written past it. Runs shorter than a group are
// left to the plain kit.
struct Avx2Runs {
    [[gnu::target("avx2")]] static void Map32(const uint8_t* values, int32_t count, const uint32_t* palette,
                                              uint32_t* out) {
        if (count < 8) return PlainRuns::Map32(values, count, palette, out);
        const Palette32 p(palette);
        for (int32_t i = 0; i < count - 8; i += 8) Store(out + i, p.Lookup(values + i));
        Store(out + count - 8, p.Lookup(values + count - 8));
    }

    [[gnu::target("avx2")]] static void Fill(uint32_t* out, int32_t count, uint32_t color) {
        if (count < 8) return PlainRuns::Fill(out, count, color);
        const __m256i c = _mm256_set1_epi32(static_cast<int>(color));
        for (int32_t i = 0; i < count - 8; i += 8) Store(out + i, c);
        Store(out + count - 8, c);
    }

    [[gnu::target("avx2")]] static void Rgb555(const uint8_t* colors, int32_t count, uint32_t* out) {
        if (count < 16) return PlainRuns::Rgb555(colors, count, out);
        for (int32_t i = 0; i < count - 16; i += 16) Rgb555Sixteen(colors + 2 * i, out + i);
        Rgb555Sixteen(colors + 2 * (count - 16), out + count - 16);
    }

    [[gnu::target("avx2")]] static void Rgb555Pairs(const uint8_t* words, int32_t count, uint32_t* upper,
                                                    uint32_t* lower) {
        if (count < 8) return PlainRuns::Rgb555Pairs(words, count, upper, lower);
        for (int32_t i = 0; i < count - 8; i += 8) Rgb555PairsEight(words + 4 * i, upper + i, lower + i);
        Rgb555PairsEight(words + 4 * (count - 8), upper + count - 8, lower + count - 8);
    }

    [[gnu::target("avx2")]] static bool To555(const uint32_t* words, int32_t count, uint32_t undrawn, uint32_t* out) {
        if (count < 8) return PlainRuns::To555(words, count, undrawn, out);
        const __m256i undrawnValue = _mm256_set1_epi32(static_cast<int>(undrawn));
        __m256i any = _mm256_setzero_si256();
        for (int32_t i = 0; i < count - 8; i += 8) any = _mm256_or_si256(any, To555Eight(words + i, undrawnValue, out + i));
        any = _mm256_or_si256(any, To555Eight(words + count - 8, undrawnValue, out + count - 8));
        return !_mm256_testz_si256(any, any);
    }

    // Groups of eight and a plain tail: a group overlapping one done in place would look
    // up entries again.
    [[gnu::target("avx2")]] static bool LookUp(const uint32_t* values, int32_t count, const int32_t* table,
                                               uint32_t* out) {
        const __m256i low15 = _mm256_set1_epi32(0x7FFF);
        __m256i negative = _mm256_setzero_si256();
        int32_t i = 0;
        for (; i + 8 <= count; i += 8) {
            const __m256i v = Load(reinterpret_cast<const uint8_t*>(values + i));
            const __m256i entry = _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), _mm256_and_si256(v, low15), 4);
            negative = _mm256_or_si256(negative, _mm256_andnot_si256(v, entry));  // sign bit: a looked-up entry below 0
            Store(out + i, _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(entry), _mm256_castsi256_ps(v),
                                                                _mm256_castsi256_ps(v))));
        }
        const bool tail = PlainRuns::LookUp(values + i, count - i, table, out + i);
        return tail || _mm256_movemask_ps(_mm256_castsi256_ps(negative)) != 0;
    }

    [[gnu::target("avx2")]] static void StoreBytes(const uint32_t* values, int32_t count, uint8_t* out) {
        if (count < 8) return PlainRuns::StoreBytes(values, count, out);
        for (int32_t i = 0; i < count - 8; i += 8) StoreBytesEight(values + i, out + i);
        StoreBytesEight(values + count - 8, out + count - 8);
    }

    // Groups of eight until one holds the end; the last few values plain.
    [[gnu::target("avx2")]] static int32_t RunEnd(const uint32_t* values, int32_t from, int32_t to, uint32_t value) {
        const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
        for (; from + 8 <= to; from += 8) {
            const auto differ = ~MaskOfEight(_mm256_cmpeq_epi32(Load(reinterpret_cast<const uint8_t*>(values + from)), v)) & 0xFF;
            if (differ != 0) return from + std::countr_zero(differ);
        }
        return PlainRuns::RunEnd(values, from, to, value);
    }

    [[gnu::target("avx2")]] static int32_t ChangesEnd(const uint32_t* values, int32_t from, int32_t to, uint32_t marked) {
        const __m256i m = _mm256_set1_epi32(static_cast<int>(marked));
        for (; from + 8 <= to; from += 8) {
            const __m256i v = Load(reinterpret_cast<const uint8_t*>(values + from));
            const __m256i before = Load(reinterpret_cast<const uint8_t*>(values + from - 1));
            const uint64_t stop = MaskOfEight(_mm256_or_si256(_mm256_cmpeq_epi32(v, before), _mm256_cmpeq_epi32(v, m)));
            if (stop != 0) return from + std::countr_zero(stop);
        }
        return PlainRuns::ChangesEnd(values, from, to, marked);
    }

    [[gnu::target("avx2")]] static void FillSteps(int32_t* key, uint32_t* step, int32_t count, int32_t first,
                                                  int32_t delta, uint32_t word) {
        if (count < 8) return PlainRuns::FillSteps(key, step, count, first, delta, word);
        const __m256i ramp = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(delta));
        const __m256i w = _mm256_set1_epi32(static_cast<int>(word));
        for (int32_t k = 0; k < count - 8; k += 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(key + k), _mm256_add_epi32(_mm256_set1_epi32(first + k * delta), ramp));
            Store(step + k, w);
        }
        const int32_t k = count - 8;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(key + k), _mm256_add_epi32(_mm256_set1_epi32(first + k * delta), ramp));
        Store(step + k, w);
    }

    [[gnu::target("avx2")]] static void StoreBE16(const uint32_t* values, int32_t count, uint8_t* out) {
        if (count < 16) return PlainRuns::StoreBE16(values, count, out);
        for (int32_t i = 0; i < count - 16; i += 16) StoreBE16Sixteen(values + i, out + 2 * i);
        StoreBE16Sixteen(values + count - 16, out + 2 * (count - 16));
    }

    [[gnu::target("avx2")]] static void StoreBE16Pairs(const uint32_t* upper, const uint32_t* lower, int32_t count,
                                                       uint8_t* out) {
        if (count < 8) return PlainRuns::StoreBE16Pairs(upper, lower, count, out);
        for (int32_t i = 0; i < count - 8; i += 8) StoreBE16PairsEight(upper + i, lower + i, out + 4 * i);
        StoreBE16PairsEight(upper + count - 8, lower + count - 8, out + 4 * (count - 8));
    }

private:
    // The palette in four registers. Each value picks an entry from all four by its low
    // three bits, and bits 3 and 4 choose among the picks: a gather would go to memory
    // instead, and is slow on many processors.
    struct Palette32 {
        __m256 p0, p1, p2, p3;

        [[gnu::target("avx2")]] explicit Palette32(const uint32_t* palette)
            : p0(LoadPs(palette)), p1(LoadPs(palette + 8)), p2(LoadPs(palette + 16)), p3(LoadPs(palette + 24)) {}

        [[gnu::target("avx2")]] __m256i Lookup(const uint8_t* values) const {
            const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values)));
            const __m256 bit3 = _mm256_castsi256_ps(_mm256_slli_epi32(v, 28));  // blendv tests the sign bit
            const __m256 bit4 = _mm256_castsi256_ps(_mm256_slli_epi32(v, 27));
            const __m256 low = _mm256_blendv_ps(_mm256_permutevar8x32_ps(p0, v), _mm256_permutevar8x32_ps(p1, v), bit3);
            const __m256 high =
                _mm256_blendv_ps(_mm256_permutevar8x32_ps(p2, v), _mm256_permutevar8x32_ps(p3, v), bit3);
            return _mm256_castps_si256(_mm256_blendv_ps(low, high, bit4));
        }

        [[gnu::target("avx2")]] static __m256 LoadPs(const uint32_t* p) {
            return _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
        }
    };

    // Sixteen 5:5:5 colours, as 16-bit lanes, to picture words: red, green and blue each
    // take the top five bits of their byte. Lanes 0-7 go to `first`, lanes 8-15 to `second`.
    [[gnu::target("avx2")]] static void Expand16(__m256i c, uint32_t* first, uint32_t* second) {
        const __m256i mask = _mm256_set1_epi16(0xF8);
        const __m256i redGreen = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(c, 7), mask),
                                                 _mm256_and_si256(_mm256_slli_epi16(c, 6), _mm256_set1_epi16(-0x800)));
        const __m256i blue = _mm256_and_si256(_mm256_slli_epi16(c, 3), mask);
        const __m256i low = _mm256_unpacklo_epi16(redGreen, blue);
        const __m256i high = _mm256_unpackhi_epi16(redGreen, blue);
        Store(first, _mm256_permute2x128_si256(low, high, 0x20));
        Store(second, _mm256_permute2x128_si256(low, high, 0x31));
    }

    [[gnu::target("avx2")]] static void Rgb555Sixteen(const uint8_t* colors, uint32_t* out) {
        const __m256i swapHalves = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5,
                                                    4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
        Expand16(_mm256_shuffle_epi8(Load(colors), swapHalves), out, out + 8);
    }

    [[gnu::target("avx2")]] static void Rgb555PairsEight(const uint8_t* words, uint32_t* upper, uint32_t* lower) {
        // Per lane: the four upper colours, then the four lower; then the upper colours of
        // both lanes to the low lane.
        const __m256i splitPairs = _mm256_setr_epi8(1, 0, 5, 4, 9, 8, 13, 12, 3, 2, 7, 6, 11, 10, 15, 14, 1, 0, 5, 4, 9,
                                                    8, 13, 12, 3, 2, 7, 6, 11, 10, 15, 14);
        Expand16(_mm256_permute4x64_epi64(_mm256_shuffle_epi8(Load(words), splitPairs), 0xD8), upper, lower);
    }

    // Eight words' colours stored, undrawn ones as `undrawn`; the undrawn lanes returned.
    [[gnu::target("avx2")]] static __m256i To555Eight(const uint32_t* words, __m256i undrawn, uint32_t* out) {
        const __m256i w = Load(reinterpret_cast<const uint8_t*>(words));
        const __m256i c = _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(w, 7), _mm256_set1_epi32(0x7C00)),
                            _mm256_and_si256(_mm256_srli_epi32(w, 6), _mm256_set1_epi32(0x03E0))),
            _mm256_and_si256(_mm256_srli_epi32(w, 19), _mm256_set1_epi32(0x1F)));
        const __m256i isUndrawn = _mm256_cmpeq_epi32(_mm256_srli_epi32(w, 24), _mm256_set1_epi32(0xFF));
        Store(out, _mm256_blendv_epi8(c, undrawn, isUndrawn));
        return isUndrawn;
    }

    // The top bits of eight 32-bit lanes.
    [[gnu::target("avx2")]] static uint64_t MaskOfEight(__m256i lanes) {
        return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(lanes)));
    }

    [[gnu::target("avx2")]] static void StoreBytesEight(const uint32_t* values, uint8_t* out) {
        const __m256i lowBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8,
                                                  12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
        const __m256i bytes = _mm256_shuffle_epi8(Load(reinterpret_cast<const uint8_t*>(values)), lowBytes);
        const __m128i eight = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), eight);
    }

    [[gnu::target("avx2")]] static void StoreBE16Sixteen(const uint32_t* values, uint8_t* out) {
        const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4, 7,
                                              6, 9, 8, 11, 10, 13, 12, 15, 14);
        const __m256i low16 = _mm256_set1_epi32(0xFFFF);
        const __m256i a = _mm256_and_si256(Load(reinterpret_cast<const uint8_t*>(values)), low16);
        const __m256i b = _mm256_and_si256(Load(reinterpret_cast<const uint8_t*>(values + 8)), low16);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_shuffle_epi8(packed, swap));
    }

    [[gnu::target("avx2")]] static void StoreBE16PairsEight(const uint32_t* upper, const uint32_t* lower, uint8_t* out) {
        const __m256i swapWords = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6,
                                                   5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
        const __m256i words = _mm256_or_si256(_mm256_slli_epi32(Load(reinterpret_cast<const uint8_t*>(upper)), 16),
                                              _mm256_and_si256(Load(reinterpret_cast<const uint8_t*>(lower)), _mm256_set1_epi32(0xFFFF)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_shuffle_epi8(words, swapWords));
    }

    [[gnu::target("avx2")]] static __m256i Load(const uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    [[gnu::target("avx2")]] static void Store(uint32_t* out, __m256i pixels) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels);
    }
};

// A band in groups of 32 words through one set of vector loops, the last group overlapping
// the one before it rather than leaving a tail. Each set's Band inlines it whole, so it
// runs on that set's instructions.
template <class Parts>
void BandInGroups(const PackedColourTable& upperTable, const PackedColourTable& lowerTable, const uint8_t* words,
                  int32_t count, uint32_t* upper, uint32_t* lower) {
    if (count < 32) {
        MapThroughTable(upperTable, words, count, 4, upper);
        MapThroughTable(lowerTable, words + 2, count, 4, lower);
        return;
    }
    const typename Parts::Table up(upperTable), low(lowerTable);
    for (int32_t x = 0; x < count - 32; x += 32) Parts::BandGroup(up, low, words + 4 * x, upper + x, lower + x);
    Parts::BandGroup(up, low, words + 4 * (count - 32), upper + count - 32, lower + count - 32);
}

// Thirty-two pixels at a time, every colour part a byte: the bytes of 32 words are sorted
// into the first value's two bytes and the second value's two bytes, and each part is
// looked up in 32 levels held in two registers.
struct Avx2TableLoops {
    [[gnu::target("avx2")]] static __m256i Bytes(uint8_t value) { return _mm256_set1_epi8(static_cast<char>(value)); }

    // 32 levels, the same in both lanes.
    struct Levels {
        __m256i low, high;
        [[gnu::target("avx2")]] explicit Levels(const uint8_t* levels)
            : low(_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(levels)))),
              high(_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + 16)))) {}
        [[gnu::target("avx2")]] Levels(__m256i low, __m256i high) : low(low), high(high) {}
        [[gnu::target("avx2")]] __m256i Of(__m256i part) const {
            const __m256i l = _mm256_shuffle_epi8(low, part), h = _mm256_shuffle_epi8(high, part);
            return _mm256_blendv_epi8(l, h, _mm256_slli_epi16(part, 3));  // part bit 4 to the byte's top
        }
    };

    struct Words {
        __m256i first1, first0, second1, second0;  // bytes 0, 1 (first value) and 2, 3 (second)
    };

    [[gnu::target("avx2")]] static __m256i Load(const uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }

    // 32 colour words that set registers 0-31 in order, all three parts each, are the
    // registers themselves once the register numbers are taken off; false for any others.
    [[gnu::target("avx2")]] static bool WholeTable(const uint8_t* words, uint32_t* rgb) {
        const __m256i v0 = Load(words), v1 = Load(words + 32), v2 = Load(words + 64), v3 = Load(words + 96);
        const __m256i number = _mm256_set1_epi32(0xFF);  // a word's first byte, in machine order
        const __m256i first = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), eight = _mm256_set1_epi32(8);
        const __m256i second = _mm256_add_epi32(first, eight), third = _mm256_add_epi32(second, eight),
                      fourth = _mm256_add_epi32(third, eight);
        const __m256i differ = _mm256_or_si256(
            _mm256_or_si256(_mm256_xor_si256(_mm256_and_si256(v0, number), first),
                            _mm256_xor_si256(_mm256_and_si256(v1, number), second)),
            _mm256_or_si256(_mm256_xor_si256(_mm256_and_si256(v2, number), third),
                            _mm256_xor_si256(_mm256_and_si256(v3, number), fourth)));
        if (!_mm256_testz_si256(differ, differ)) return false;
        // Bytes 3, 2, 1 of each word to 0, 1, 2; byte 3 cleared.
        const __m256i toRegister = _mm256_setr_epi8(3, 2, 1, -128, 7, 6, 5, -128, 11, 10, 9, -128, 15, 14, 13, -128, 3, 2,
                                                    1, -128, 7, 6, 5, -128, 11, 10, 9, -128, 15, 14, 13, -128);
        __m256i* out = reinterpret_cast<__m256i*>(rgb);
        _mm256_storeu_si256(out, _mm256_shuffle_epi8(v0, toRegister));
        _mm256_storeu_si256(out + 1, _mm256_shuffle_epi8(v1, toRegister));
        _mm256_storeu_si256(out + 2, _mm256_shuffle_epi8(v2, toRegister));
        _mm256_storeu_si256(out + 3, _mm256_shuffle_epi8(v3, toRegister));
        return true;
    }

    [[gnu::target("avx2")]] static Words Sort(const uint8_t* words) {
        // Per lane: byte 0 of each word, then byte 1, byte 2, byte 3.
        const __m256i sortBytes = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1,
                                                   5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
        // Named one by one: a loop over an array of them was kept on the stack.
        const __m256i s0 = _mm256_shuffle_epi8(Load(words), sortBytes);
        const __m256i s1 = _mm256_shuffle_epi8(Load(words + 32), sortBytes);
        const __m256i s2 = _mm256_shuffle_epi8(Load(words + 64), sortBytes);
        const __m256i s3 = _mm256_shuffle_epi8(Load(words + 96), sortBytes);
        const __m256i a = _mm256_unpacklo_epi32(s0, s1), b = _mm256_unpackhi_epi32(s0, s1);
        const __m256i c = _mm256_unpacklo_epi32(s2, s3), d = _mm256_unpackhi_epi32(s2, s3);
        return {_mm256_unpacklo_epi64(a, c), _mm256_unpackhi_epi64(a, c), _mm256_unpacklo_epi64(b, d),
                _mm256_unpackhi_epi64(b, d)};
    }

    // The parts of values whose first bytes are `first` and second bytes `second`.
    [[gnu::target("avx2")]] static __m256i Red(__m256i first) {
        return _mm256_and_si256(_mm256_srli_epi16(first, 2), Bytes(0x1F));
    }
    [[gnu::target("avx2")]] static __m256i Green(__m256i first, __m256i second) {
        return _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(first, 3), Bytes(0x18)),
                               _mm256_and_si256(_mm256_srli_epi16(second, 5), Bytes(0x07)));
    }
    [[gnu::target("avx2")]] static __m256i Blue(__m256i second) { return _mm256_and_si256(second, Bytes(0x1F)); }

    // Red, green and blue bytes back to 32 picture words in the words' order.
    [[gnu::target("avx2")]] static void Store(__m256i r, __m256i g, __m256i b, uint32_t* out) {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i rgLow = _mm256_unpacklo_epi8(r, g), rgHigh = _mm256_unpackhi_epi8(r, g);
        const __m256i bLow = _mm256_unpacklo_epi8(b, zero), bHigh = _mm256_unpackhi_epi8(b, zero);
        __m256i* o = reinterpret_cast<__m256i*>(out);
        _mm256_storeu_si256(o, _mm256_unpacklo_epi16(rgLow, bLow));
        _mm256_storeu_si256(o + 1, _mm256_unpackhi_epi16(rgLow, bLow));
        _mm256_storeu_si256(o + 2, _mm256_unpacklo_epi16(rgHigh, bHigh));
        _mm256_storeu_si256(o + 3, _mm256_unpackhi_epi16(rgHigh, bHigh));
    }

    // The 32-bit words' levels are held complemented: the floor of the mean of two levels
    // is the complement of the rounded-up mean of their complements, one instruction.
    static constexpr std::array<uint8_t, 32> ComplementedLevels() {
        std::array<uint8_t, 32> levels = SlideShowLevels();
        for (uint8_t& level : levels) level = static_cast<uint8_t>(~level);
        return levels;
    }
    [[gnu::target("avx2")]] static __m256i Mean(__m256i complementA, __m256i complementB) {
        return _mm256_xor_si256(_mm256_avg_epu8(complementA, complementB), _mm256_set1_epi8(-1));
    }

    // The two values of a word averaged through the slide show's table. As in the pixel
    // runs, the last group overlaps the one before it rather than leaving a tail.
    [[gnu::target("avx2")]] static void DeepColour(const uint8_t* words, int64_t count, uint32_t* out) {
        if (count < 32) return MapDeepColourPlain(words, count, out);
        constexpr std::array<uint8_t, 32> complements = ComplementedLevels();
        const Levels table(complements.data());
        for (int64_t i = 0; i < count - 32; i += 32) DeepGroup(table, words + 4 * i, out + i);
        DeepGroup(table, words + 4 * (count - 32), out + count - 32);
    }

    [[gnu::target("avx2")]] static void DeepGroup(const Levels& complements, const uint8_t* words, uint32_t* out) {
        const Words w = Sort(words);
        Store(Mean(complements.Of(Red(w.first1)), complements.Of(Red(w.second1))),
              Mean(complements.Of(Green(w.first1, w.first0)), complements.Of(Green(w.second1, w.second0))),
              Mean(complements.Of(Blue(w.first0)), complements.Of(Blue(w.second0))), out);
    }

    // One value of a word (its first bytes `one`, second bytes `zero`) through a table.
    struct Table {
        Levels red, green, blue;
        __m256i bgRed, bgGreen, bgBlue;
        [[gnu::target("avx2")]] explicit Table(const PackedColourTable& t)
            : Table(Halves(t.rgb.data()), Halves(t.rgb.data() + 16), t.rgb[32]) {}

        // Registers 0-15 or 16-31: blue in the low lane and red in the high, and green.
        struct Half {
            __m256i blueRed, green;
        };
        [[gnu::target("avx2")]] static Half Halves(const uint32_t* rgb) {
            // Per lane: blue bytes of its four registers, then green, then red; then both
            // lanes' blue to the first quarter, green to the second, red to the third.
            const __m256i sortBytes = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12,
                                                       1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
            const __m256i quarters = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
            const __m256i a = _mm256_permutevar8x32_epi32(
                _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rgb)), sortBytes), quarters);
            const __m256i b = _mm256_permutevar8x32_epi32(
                _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rgb + 8)), sortBytes), quarters);
            return {_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b)};
        }

        [[gnu::target("avx2")]] Table(Half low, Half high, uint32_t background)
            : red(_mm256_permute2x128_si256(low.blueRed, low.blueRed, 0x11),
                  _mm256_permute2x128_si256(high.blueRed, high.blueRed, 0x11)),
              green(_mm256_permute2x128_si256(low.green, low.green, 0x00),
                    _mm256_permute2x128_si256(high.green, high.green, 0x00)),
              blue(_mm256_permute2x128_si256(low.blueRed, low.blueRed, 0x00),
                   _mm256_permute2x128_si256(high.blueRed, high.blueRed, 0x00)),
              bgRed(Bytes(static_cast<uint8_t>(background >> 16))),
              bgGreen(Bytes(static_cast<uint8_t>(background >> 8))),
              bgBlue(Bytes(static_cast<uint8_t>(background))) {}
        [[gnu::target("avx2")]] void Map(__m256i one, __m256i zero, uint32_t* out) const {
            __m256i r = red.Of(Red(one)), g = green.Of(Green(one, zero)), b = blue.Of(Blue(zero));
            const __m256i background =
                _mm256_cmpeq_epi8(_mm256_or_si256(_mm256_and_si256(one, Bytes(0x7F)), zero), _mm256_setzero_si256());
            if (!_mm256_testz_si256(background, background)) {
                r = _mm256_blendv_epi8(r, bgRed, background);
                g = _mm256_blendv_epi8(g, bgGreen, background);
                b = _mm256_blendv_epi8(b, bgBlue, background);
            }
            Store(r, g, b, out);
        }
    };

    [[gnu::target("avx2"), gnu::flatten]] static void Band(const PackedColourTable& upperTable,
                                                           const PackedColourTable& lowerTable, const uint8_t* words,
                                                           int32_t count, uint32_t* upper, uint32_t* lower) {
        BandInGroups<Avx2TableLoops>(upperTable, lowerTable, words, count, upper, lower);
    }

    [[gnu::target("avx2")]] static void BandGroup(const Table& up, const Table& low, const uint8_t* words,
                                                  uint32_t* upper, uint32_t* lower) {
        const Words w = Sort(words);
        up.Map(w.first1, w.first0, upper);
        low.Map(w.second1, w.second0, lower);
    }
};

}  // namespace tarnwick
#endif
