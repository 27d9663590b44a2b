// The loops of vdl.h that map bands and 32-bit words, and take whole tables from lists, in
// each instruction set: plain C++, AVX2 and AVX-512 byte permutes.

#include "formats/vdl.h"

#include <algorithm>
#include <array>

#include "formats/pixel_loops.h"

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

void MapDeepColourPlain(const uint8_t* words, int64_t count, uint32_t* out) {
    const std::array<uint32_t, 32768>& sums = DeepSums();
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* w = words + 4 * i;
        const uint32_t total = sums[(w[0] << 8 | w[1]) & 0x7FFF] + sums[(w[2] << 8 | w[3]) & 0x7FFF];
        out[i] = (total >> 1 & 0xFF) | (total >> 11 & 0xFF) << 8 | (total >> 21 & 0xFF) << 16;
    }
}

#ifdef TARNWICK_HAVE_AVX2_LOOPS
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
struct PartsAvx2 {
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
        BandInGroups<PartsAvx2>(upperTable, lowerTable, words, count, upper, lower);
    }

    [[gnu::target("avx2")]] static void BandGroup(const Table& up, const Table& low, const uint8_t* words,
                                                  uint32_t* upper, uint32_t* lower) {
        const Words w = Sort(words);
        up.Map(w.first1, w.first0, upper);
        low.Map(w.second1, w.second0, lower);
    }
};

#define TARNWICK_VBMI "avx2,avx512f,avx512bw,avx512vl,avx512vbmi"

// The same groups of 32 words with AVX-512's byte permutes on 256-bit registers: a part is
// looked up in one instruction that reads only the index's low five bits, so the parts need
// no masking, and the bytes of 32 words are sorted in eight instructions rather than twelve.
struct PartsVbmi {
    using Avx2 = PartsAvx2;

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

    // As PartsAvx2::Sort, in the order its Store undoes: each 128-bit lane of a byte row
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
        BandInGroups<PartsVbmi>(upperTable, lowerTable, words, count, upper, lower);
    }

    [[gnu::target(TARNWICK_VBMI)]] static void BandGroup(const Table& up, const Table& low, const uint8_t* words,
                                                        uint32_t* upper, uint32_t* lower) {
        const Avx2::Words w = Sort(words);
        up.Map(w.first1, w.first0, upper);
        low.Map(w.second1, w.second0, lower);
    }
};
#endif

}  // namespace

bool TakeWholeTable(TableLoops loops, const uint8_t* words, PackedColourTable& table) {
#ifdef TARNWICK_HAVE_AVX2_LOOPS
    if (loops != TableLoops::Plain) return PartsAvx2::WholeTable(words, table.rgb.data());
#endif
    return false;
}

bool ProcessorRuns(TableLoops loops) {
#ifdef TARNWICK_HAVE_AVX2_LOOPS
    static const bool avx2 = ProcessorHasAvx2();
    static const bool vbmi = avx2 && ProcessorHasAvx512Vbmi();
    return loops == TableLoops::Plain || (loops == TableLoops::Avx2 && avx2) || (loops == TableLoops::Vbmi && vbmi);
#else
    return loops == TableLoops::Plain;
#endif
}

TableLoops BestTableLoops() {
    static const TableLoops best = ProcessorRuns(TableLoops::Vbmi)   ? TableLoops::Vbmi
                                   : ProcessorRuns(TableLoops::Avx2) ? TableLoops::Avx2
                                                                     : TableLoops::Plain;
    return best;
}

void MapDeepColour(TableLoops loops, const uint8_t* words, int64_t count, uint32_t* out) {
#ifdef TARNWICK_HAVE_AVX2_LOOPS
    if (loops == TableLoops::Vbmi) return PartsVbmi::DeepColour(words, count, out);
    if (loops == TableLoops::Avx2) return PartsAvx2::DeepColour(words, count, out);
#endif
    MapDeepColourPlain(words, count, out);
}

void MapDeepColour(const uint8_t* words, int64_t count, uint32_t* out) {
    MapDeepColour(BestTableLoops(), words, count, out);
}

void MapBandThroughTables(TableLoops loops, const PackedColourTable& upperTable, const PackedColourTable& lowerTable,
                          const uint8_t* words, int32_t count, uint32_t* upper, uint32_t* lower) {
#ifdef TARNWICK_HAVE_AVX2_LOOPS
    // The fixed table for values with the top bit set is left to the plain loop.
    if (!upperTable.fixedForTopBit && !lowerTable.fixedForTopBit) {
        if (loops == TableLoops::Vbmi) return PartsVbmi::Band(upperTable, lowerTable, words, count, upper, lower);
        if (loops == TableLoops::Avx2) return PartsAvx2::Band(upperTable, lowerTable, words, count, upper, lower);
    }
#endif
    MapThroughTable(upperTable, words, count, 4, upper);
    MapThroughTable(lowerTable, words + 2, count, 4, lower);
}

void MapBandThroughTables(const PackedColourTable& upperTable, const PackedColourTable& lowerTable,
                          const uint8_t* words, int32_t count, uint32_t* upper, uint32_t* lower) {
    MapBandThroughTables(BestTableLoops(), upperTable, lowerTable, words, count, upper, lower);
}

}  // namespace tarnwick
