#include "formats/palette_hash.h"

#include <algorithm>

#include "core/bytes.h"
#include "formats/loop_set.h"

#ifdef TARNWICK_HAVE_AVX2_LOOPS
#include <immintrin.h>
#endif

namespace tarnwick {
namespace {

constexpr int kMostTries = 4096;
constexpr uint16_t kNoColour = 0xFFFF;

bool Undrawn(uint32_t word) { return word >> 24 == 0xFF; }

// The plain loop: the rule the vector one must match, and the tail of its run.
bool LookUpPlain(const PaletteHash& hash, const uint32_t* words, int64_t count, uint32_t undrawn, uint32_t* out,
                 bool& anyUndrawn) {
    bool missing = false;
    for (int64_t i = 0; i < count; ++i) {
        if (Undrawn(words[i])) {
            anyUndrawn = true;
            out[i] = undrawn;
            continue;
        }
        const uint16_t c = Rgb888To555(words[i]);
        const uint8_t entry = hash.slot[hash.SlotOf(c)];
        missing |= hash.colour[entry] != c;
        out[i] = entry;
    }
    return missing;
}

#ifdef TARNWICK_HAVE_AVX2_LOOPS
#define TARNWICK_VBMI512 "avx2,avx512f,avx512bw,avx512vbmi"

// Sixteen words at a time on 512-bit registers: the 256 slots in four, a slot's byte picked
// from each pair by its low seven bits and between the pairs by bit 7; then the entry's
// colour from the 32 in one. On 256-bit registers the permutes take four times as many.
// The masked forms with every lane kept: GCC 12 warns of the plain ones' undefined source.
template <unsigned kBits>
[[gnu::target(TARNWICK_VBMI512)]] __m512i ShiftLeft(__m512i v) { return _mm512_maskz_slli_epi32(0xFFFF, v, kBits); }
template <unsigned kBits>
[[gnu::target(TARNWICK_VBMI512)]] __m512i ShiftRight(__m512i v) { return _mm512_maskz_srli_epi32(0xFFFF, v, kBits); }

struct VbmiLookUp {
    __m512i slots[4];
    __m512i colours;
    __m512i multiplier;

    [[gnu::target(TARNWICK_VBMI512)]] explicit VbmiLookUp(const PaletteHash& hash) {
        for (int k = 0; k < 4; ++k) slots[k] = _mm512_loadu_si512(hash.slot + 64 * k);
        colours = _mm512_loadu_si512(hash.colour);
        multiplier = _mm512_set1_epi32(static_cast<int>(hash.multiplier));
    }

    // Stores the sixteen values; marks in `missing` the lanes whose colour had no entry, and
    // in `undrawnLanes` the undrawn ones.
    [[gnu::target(TARNWICK_VBMI512)]] void Sixteen(const uint32_t* words, __m512i undrawn, uint32_t* out,
                                                   __m512i& missing, __m512i& undrawnLanes) const {
        const __m512i w = _mm512_loadu_si512(words);
        const __m512i c = _mm512_or_si512(
            _mm512_or_si512(_mm512_and_si512(ShiftLeft<7>(w), _mm512_set1_epi32(0x7C00)),
                            _mm512_and_si512(ShiftRight<6>(w), _mm512_set1_epi32(0x03E0))),
            _mm512_and_si512(ShiftRight<19>(w), _mm512_set1_epi32(0x1F)));
        const __m512i at = ShiftRight<24>(_mm512_mullo_epi32(c, multiplier));
        // Only each word's low byte is an index; the others pick slot 0 and are masked off.
        const __m512i entry = _mm512_and_si512(
            _mm512_mask_blend_epi32(_mm512_test_epi32_mask(at, _mm512_set1_epi32(0x80)),
                                    _mm512_permutex2var_epi8(slots[0], at, slots[1]),
                                    _mm512_permutex2var_epi8(slots[2], at, slots[3])),
            _mm512_set1_epi32(0xFF));
        // The entry's colour, from the low 16 bits of each word; the high ones read entry 0.
        const __m512i back = _mm512_and_si512(_mm512_permutexvar_epi16(entry, colours), _mm512_set1_epi32(0xFFFF));
        const __mmask16 isUndrawn = _mm512_cmpeq_epi32_mask(ShiftRight<24>(w), _mm512_set1_epi32(0xFF));
        _mm512_storeu_si512(out, _mm512_mask_blend_epi32(isUndrawn, entry, undrawn));
        const __m512i ones = _mm512_set1_epi32(-1);
        missing = _mm512_mask_mov_epi32(missing, _mm512_mask_cmpneq_epi32_mask(static_cast<__mmask16>(~isUndrawn), back, c), ones);
        undrawnLanes = _mm512_mask_mov_epi32(undrawnLanes, isUndrawn, ones);
    }
};

[[gnu::target(TARNWICK_VBMI512)]] bool LookUpVbmi(const PaletteHash& hash, const uint32_t* words, int64_t count,
                                                  uint32_t undrawn, uint32_t* out, bool& anyUndrawn) {
    const VbmiLookUp lookUp(hash);
    const __m512i undrawnValue = _mm512_set1_epi32(static_cast<int>(undrawn));
    __m512i missing = _mm512_setzero_si512(), undrawnLanes = _mm512_setzero_si512();
    int64_t i = 0;
    for (; i + 16 <= count; i += 16) lookUp.Sixteen(words + i, undrawnValue, out + i, missing, undrawnLanes);
    anyUndrawn |= _mm512_test_epi32_mask(undrawnLanes, undrawnLanes) != 0;
    const bool tail = LookUpPlain(hash, words + i, count - i, undrawn, out + i, anyUndrawn);
    return tail || _mm512_test_epi32_mask(missing, missing) != 0;
}
#endif

}  // namespace

std::optional<PaletteHash> HashPalette(std::span<const uint16_t> plut, int32_t entries) {
    PaletteHash hash;
    std::fill(std::begin(hash.colour), std::end(hash.colour), kNoColour);
    entries = std::min<int32_t>(entries, static_cast<int32_t>(std::min<std::size_t>(plut.size(), 32)));
    // The first entry of each colour.
    uint16_t colours[32];
    uint8_t firsts[32];
    int32_t distinct = 0;
    for (int32_t i = 0; i < entries; ++i) {
        const auto c = static_cast<uint16_t>(plut[static_cast<std::size_t>(i)] & 0x7FFF);
        hash.colour[i] = c;
        if (std::find(colours, colours + distinct, c) == colours + distinct) {
            colours[distinct] = c;
            firsts[distinct++] = static_cast<uint8_t>(i);
        }
    }
    // Odd multipliers in a fixed order, so that a palette always gets the same one.
    uint32_t multiplier = 0x9E3779B1;
    for (int tries = 0; tries < kMostTries; ++tries, multiplier = (multiplier * 0x2C1B3C6D + 0x297A2D38) | 1) {
        hash.multiplier = multiplier;
        bool taken[256] = {};
        int32_t k = 0;
        for (; k < distinct; ++k) {
            const uint32_t at = hash.SlotOf(colours[k]);
            if (taken[at]) break;
            taken[at] = true;
            hash.slot[at] = firsts[k];
        }
        if (k == distinct) return hash;
        std::fill(std::begin(hash.slot), std::end(hash.slot), uint8_t{0});
    }
    return std::nullopt;
}

bool LookUpHashed(const PaletteHash& hash, const uint32_t* words, int64_t count, uint32_t undrawn, uint32_t* out,
                  bool& anyUndrawn) {
#ifdef TARNWICK_HAVE_AVX2_LOOPS
    if (ProcessorRuns(LoopSet::Vbmi)) return LookUpVbmi(hash, words, count, undrawn, out, anyUndrawn);
#endif
    return LookUpPlain(hash, words, count, undrawn, out, anyUndrawn);
}

bool HashedLookUpIsFast() { return ProcessorRuns(LoopSet::Vbmi); }

}  // namespace tarnwick
