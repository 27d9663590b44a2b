#pragma once
// Pixel runs, the inner loops of the picture decoders, in two kits: plain C++ for any
// processor and AVX2. WithPixelRuns builds a decoder once with each kit and runs the one
// the processor takes; everything the decoder calls is inlined into it, so the compiler's
// own vectorised loops are AVX2 in that version too.

#include <algorithm>
#include <cstdint>

#include "core/bytes.h"

// GCC and clang, on x86-64 Linux.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__)
#define TARNWICK_HAVE_AVX2_LOOPS 1
#include <immintrin.h>
#endif

namespace tarnwick {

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

#ifdef TARNWICK_HAVE_AVX2_LOOPS
inline bool ProcessorHasAvx2() {
    __builtin_cpu_init();  // in case this runs before the runtime's own constructor
    return __builtin_cpu_supports("avx2");
}

// AVX-512 with byte permutes, on 256-bit registers.
inline bool ProcessorHasAvx512Vbmi() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
}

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

    [[gnu::target("avx2")]] static __m256i Load(const uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    [[gnu::target("avx2")]] static void Store(uint32_t* out, __m256i pixels) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels);
    }
};

template <class Decode>
[[gnu::target("avx2"), gnu::flatten]] void RunWithAvx2Runs(const Decode& decode) {
    decode(Avx2Runs{});
}
#endif

template <class Decode>
[[gnu::flatten]] void RunWithPlainRuns(const Decode& decode) {
    decode(PlainRuns{});
}

// Calls decode(kit) with the kit this processor runs best.
template <class Decode>
void WithPixelRuns(const Decode& decode) {
#ifdef TARNWICK_HAVE_AVX2_LOOPS
    static const bool avx2 = ProcessorHasAvx2();
    if (avx2) return RunWithAvx2Runs(decode);
#endif
    RunWithPlainRuns(decode);
}

}  // namespace tarnwick
