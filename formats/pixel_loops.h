#pragma once
// Pixel loops worth building twice: for AVX2 and for any x86-64 processor.
//
// TARNWICK_PIXEL_LOOPS marks a function the loader builds both ways and picks from by
// the processor. A decoder that also writes AVX2 code of its own builds one function
// marked TARNWICK_AVX2_LOOPS, one plain, and picks with ProcessorHasAvx2(). Either way,
// everything the marked function calls is inlined into it, so the loops are part of
// each version.

#include <algorithm>
#include <cstdint>

// GCC only: clang refuses target_clones together with flatten.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__)
#define TARNWICK_HAVE_AVX2_LOOPS 1
#include <immintrin.h>
#define TARNWICK_PIXEL_LOOPS [[gnu::target_clones("avx2", "default"), gnu::flatten]]
#define TARNWICK_AVX2_LOOPS [[gnu::target("avx2"), gnu::flatten]]
#else
#define TARNWICK_PIXEL_LOOPS
#endif

namespace tarnwick {

// Runs of pixels: the colours of 8-bit values through a 32-entry palette, and runs of
// one colour.
struct PlainRuns {
    static void Map32(const uint8_t* values, int32_t count, const uint32_t* palette, uint32_t* out) {
        for (int32_t i = 0; i < count; ++i) out[i] = palette[values[i] & 31];
    }
    static void Fill(uint32_t* out, int32_t count, uint32_t color) { std::fill_n(out, count, color); }
};

#ifdef TARNWICK_HAVE_AVX2_LOOPS
inline bool ProcessorHasAvx2() {
    __builtin_cpu_init();  // in case this runs before the runtime's own constructor
    return __builtin_cpu_supports("avx2");
}

// Eight pixels at a time. A run's last group of eight overlaps the one before it rather
// than leaving a tail, so a run costs one loop and nothing is read or written past it.
struct Avx2Runs {
    [[gnu::target("avx2")]] static void Map32(const uint8_t* values, int32_t count, const uint32_t* palette,
                                              uint32_t* out) {
        if (count < 8) return PlainRuns::Map32(values, count, palette, out);
        const auto* table = reinterpret_cast<const __m256i*>(palette);
        const Palette32 p{_mm256_castsi256_ps(_mm256_loadu_si256(table)),
                          _mm256_castsi256_ps(_mm256_loadu_si256(table + 1)),
                          _mm256_castsi256_ps(_mm256_loadu_si256(table + 2)),
                          _mm256_castsi256_ps(_mm256_loadu_si256(table + 3))};
        for (int32_t i = 0; i < count - 8; i += 8) Store(out + i, p.Lookup(values + i));
        Store(out + count - 8, p.Lookup(values + count - 8));
    }

    [[gnu::target("avx2")]] static void Fill(uint32_t* out, int32_t count, uint32_t color) {
        if (count < 8) return PlainRuns::Fill(out, count, color);
        const __m256i c = _mm256_set1_epi32(static_cast<int>(color));
        for (int32_t i = 0; i < count - 8; i += 8) Store(out + i, c);
        Store(out + count - 8, c);
    }

private:
    // The palette in four registers. Each value picks an entry from all four by its low
    // three bits, and bits 3 and 4 choose among the picks: a gather would go to memory
    // instead, and is slow on many processors.
    struct Palette32 {
        __m256 p0, p1, p2, p3;

        [[gnu::target("avx2")]] __m256i Lookup(const uint8_t* values) const {
            const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values)));
            const __m256 bit3 = _mm256_castsi256_ps(_mm256_slli_epi32(v, 28));  // blendv tests the sign bit
            const __m256 bit4 = _mm256_castsi256_ps(_mm256_slli_epi32(v, 27));
            const __m256 low = _mm256_blendv_ps(_mm256_permutevar8x32_ps(p0, v), _mm256_permutevar8x32_ps(p1, v), bit3);
            const __m256 high =
                _mm256_blendv_ps(_mm256_permutevar8x32_ps(p2, v), _mm256_permutevar8x32_ps(p3, v), bit3);
            return _mm256_castps_si256(_mm256_blendv_ps(low, high, bit4));
        }
    };

    [[gnu::target("avx2")]] static void Store(uint32_t* out, __m256i pixels) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels);
    }
};
#endif

}  // namespace tarnwick
