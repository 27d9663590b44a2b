#pragma once
// The colour table loops of vdl.h with AVX-512's byte permutes on 256-bit registers, built
// on the AVX2 ones. Only for a processor that BestLoopSet() says runs them.

#include "formats/avx2_loops.h"

#ifdef TARNWICK_HAVE_AVX2_LOOPS
namespace tarnwick {

#define TARNWICK_VBMI "avx2,avx512f,avx512bw,avx512vl,avx512vbmi"

// The same groups of 32 words with AVX-512's byte permutes on 256-bit registers: a part is
// looked up in one instruction that reads only the index's low five bits, so the parts need
// no masking, and the bytes of 32 words are sorted in eight instructions rather than twelve.
struct VbmiTableLoops {
    using Avx2 = Avx2TableLoops;

    [[gnu::target(TARNWICK_VBMI)]] static __m256i Of(__m256i levels, __m256i part) {
        // The masked form with every byte kept: GCC 12 warns of the plain one's undefined source.
        return _mm256_maskz_permutexvar_epi8(~__mmask32{0}, part, levels);
    }
    [[gnu::target(TARNWICK_VBMI)]] static __m256i Red(__m256i first) { return _mm256_srli_epi16(first, 2); }
    [[gnu::target(TARNWICK_VBMI)]] static __m256i Green(__m256i first, __m256i second) {
        // Bits 3-4 from the first byte's low two, bits 0-2 from the second byte's top three.
        return _mm256_ternarylogic_epi32(_mm256_slli_epi16(first, 3), _mm256_srli_epi16(second, 5), Avx2::Bytes(0x18),
                                         0xE4);
    }

    // As Avx2TableLoops::Sort, in the order its Store undoes: each 128-bit lane of a byte row
    // holds words 0-3, 8-11, 16-19 and 24-27 of its group, or 4-7, 12-15, 20-23 and 28-31.
    [[gnu::target(TARNWICK_VBMI)]] static Avx2::Words Sort(const uint8_t* words) {
        // Of two registers of 8 words: bytes 0 of the first's four words, of the second's,
        // then bytes 1 alike, per lane; `pair` moves both to bytes 2 and 3.
        alignas(32) static constexpr uint8_t kOrder[32] = {
            0, 4, 8, 12, 32, 36, 40, 44, 1, 5, 9, 13, 33, 37, 41, 45,
            16, 20, 24, 28, 48, 52, 56, 60, 17, 21, 25, 29, 49, 53, 57, 61};
        const __m256i first = _mm256_load_si256(reinterpret_cast<const __m256i*>(kOrder));
        const __m256i second = _mm256_add_epi8(first, Avx2::Bytes(2));
        const __m256i v0 = Avx2::Load(words), v1 = Avx2::Load(words + 32), v2 = Avx2::Load(words + 64),
                      v3 = Avx2::Load(words + 96);
        const __m256i a = _mm256_permutex2var_epi8(v0, first, v1), c = _mm256_permutex2var_epi8(v2, first, v3);
        const __m256i b = _mm256_permutex2var_epi8(v0, second, v1), d = _mm256_permutex2var_epi8(v2, second, v3);
        return {_mm256_unpacklo_epi64(a, c), _mm256_unpackhi_epi64(a, c), _mm256_unpacklo_epi64(b, d),
                _mm256_unpackhi_epi64(b, d)};
    }

    [[gnu::target(TARNWICK_VBMI)]] static void DeepColour(const uint8_t* words, int64_t count, uint32_t* out) {
        if (count < 32) return MapDeepColourPlain(words, count, out);
        constexpr std::array<uint8_t, 32> complements = Avx2::ComplementedLevels();
        const __m256i table = Avx2::Load(complements.data());
        for (int64_t i = 0; i < count - 32; i += 32) DeepGroup(table, words + 4 * i, out + i);
        DeepGroup(table, words + 4 * (count - 32), out + count - 32);
    }

    [[gnu::target(TARNWICK_VBMI)]] static void DeepGroup(__m256i complements, const uint8_t* words, uint32_t* out) {
        const Avx2::Words w = Sort(words);
        Avx2::Store(Avx2::Mean(Of(complements, Red(w.first1)), Of(complements, Red(w.second1))),
                    Avx2::Mean(Of(complements, Green(w.first1, w.first0)), Of(complements, Green(w.second1, w.second0))),
                    Avx2::Mean(Of(complements, w.first0), Of(complements, w.second0)), out);
    }

    struct Table {
        __m256i red, green, blue;
        __m256i bgRed, bgGreen, bgBlue;
        [[gnu::target(TARNWICK_VBMI)]] explicit Table(const PackedColourTable& t)
            : bgRed(Avx2::Bytes(static_cast<uint8_t>(t.rgb[32] >> 16))),
              bgGreen(Avx2::Bytes(static_cast<uint8_t>(t.rgb[32] >> 8))),
              bgBlue(Avx2::Bytes(static_cast<uint8_t>(t.rgb[32]))) {
            // Byte b of registers 0-15 from two registers of eight words each.
            const auto pick = [](uint8_t firstByte, uint8_t secondByte) {
                std::array<uint8_t, 32> order{};
                for (uint8_t i = 0; i < 16; ++i) {
                    order[i] = static_cast<uint8_t>(4 * i + firstByte);
                    order[i + 16] = static_cast<uint8_t>(4 * i + secondByte);
                }
                return order;
            };
            alignas(32) static constexpr std::array<uint8_t, 32> kRedGreen = pick(2, 1), kBlue = pick(0, 0);
            const uint8_t* rgb = reinterpret_cast<const uint8_t*>(t.rgb.data());
            const __m256i v0 = Avx2::Load(rgb), v1 = Avx2::Load(rgb + 32), v2 = Avx2::Load(rgb + 64),
                          v3 = Avx2::Load(rgb + 96);
            const __m256i redGreen = _mm256_load_si256(reinterpret_cast<const __m256i*>(kRedGreen.data()));
            const __m256i blueOnly = _mm256_load_si256(reinterpret_cast<const __m256i*>(kBlue.data()));
            const __m256i low = _mm256_permutex2var_epi8(v0, redGreen, v1);
            const __m256i high = _mm256_permutex2var_epi8(v2, redGreen, v3);
            red = _mm256_permute2x128_si256(low, high, 0x20);
            green = _mm256_permute2x128_si256(low, high, 0x31);
            blue = _mm256_permute2x128_si256(_mm256_permutex2var_epi8(v0, blueOnly, v1),
                                             _mm256_permutex2var_epi8(v2, blueOnly, v3), 0x20);
        }
        [[gnu::target(TARNWICK_VBMI)]] void Map(__m256i one, __m256i zero, uint32_t* out) const {
            __m256i r = Of(red, Red(one)), g = Of(green, Green(one, zero)), b = Of(blue, zero);
            // (one & 0x7F) | zero: no part set where it is 0.
            const __m256i parts = _mm256_ternarylogic_epi32(one, zero, Avx2::Bytes(0x7F), 0xEC);
            const __mmask32 background = _mm256_testn_epi8_mask(parts, parts);
            if (background != 0) {
                r = _mm256_mask_blend_epi8(background, r, bgRed);
                g = _mm256_mask_blend_epi8(background, g, bgGreen);
                b = _mm256_mask_blend_epi8(background, b, bgBlue);
            }
            Avx2::Store(r, g, b, out);
        }
    };

    [[gnu::target(TARNWICK_VBMI), gnu::flatten]] static void Band(const PackedColourTable& upperTable,
                                                                  const PackedColourTable& lowerTable,
                                                                  const uint8_t* words, int32_t count, uint32_t* upper,
                                                                  uint32_t* lower) {
        BandInGroups<VbmiTableLoops>(upperTable, lowerTable, words, count, upper, lower);
    }

    [[gnu::target(TARNWICK_VBMI)]] static void BandGroup(const Table& up, const Table& low, const uint8_t* words,
                                                        uint32_t* upper, uint32_t* lower) {
        const Avx2::Words w = Sort(words);
        up.Map(w.first1, w.first0, upper);
        low.Map(w.second1, w.second0, lower);
    }
};

}  // namespace tarnwick
#endif
