#include "disc/chd_ecc.h"

#include <array>
#include <cstring>

namespace tarnwick {

namespace {

constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr int kHeaderAt = 12;
constexpr int kPAt = 2076;
constexpr int kQAt = 2248;
// The parity covers the sector from its header on: P the header, data and EDC words
// (2064 bytes), Q those and P besides (2236 bytes).
constexpr int kPSpan = 86 * 24;
constexpr int kQSpan = 52 * 43;

// Multiplication by x in GF(2^8) with the polynomial x^8 + x^4 + x^3 + x^2 + 1, and the
// division by x + 1 that closes each codeword.
struct GaloisTables {
    std::array<uint8_t, 256> timesX{};
    std::array<uint8_t, 256> overXPlus1{};
};

constexpr GaloisTables MakeTables() {
    GaloisTables t;
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned doubled = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
        t.timesX[i] = static_cast<uint8_t>(doubled);
        t.overXPlus1[(i ^ doubled) & 0xFF] = static_cast<uint8_t>(i);
    }
    return t;
}

constexpr GaloisTables kGf = MakeTables();

// `words` Reed-Solomon codewords of `length` bytes each, read through `region` from the
// word's start in steps of `step` (wrapping at `span`); the two parity bytes of word k go
// to parity[k] and parity[k + words].
void ComputeParity(const uint8_t* region, int words, int length, int rowStride, int step, int span,
                   uint8_t* parity) {
    for (int word = 0; word < words; ++word) {
        int at = (word >> 1) * rowStride + (word & 1);
        uint8_t a = 0, b = 0;
        for (int k = 0; k < length; ++k) {
            const uint8_t value = region[at];
            at += step;
            if (at >= span) at -= span;
            a = kGf.timesX[a ^ value];
            b ^= value;
        }
        a = kGf.overXPlus1[kGf.timesX[a] ^ b];
        parity[word] = a;
        parity[word + words] = static_cast<uint8_t>(a ^ b);
    }
}

}  // namespace

void RestoreSectorSyncAndParity(uint8_t* sector) {
    std::memcpy(sector, kSync, sizeof kSync);
    uint8_t region[kQSpan];
    std::memcpy(region, sector + kHeaderAt, kPSpan);
    if (sector[15] == 2) std::memset(region, 0, 4);
    ComputeParity(region, 86, 24, 2, 86, kPSpan, region + kPSpan);
    ComputeParity(region, 52, 43, 86, 88, kQSpan, sector + kQAt);
    std::memcpy(sector + kPAt, region + kPSpan, kQSpan - kPSpan);
}

}  // namespace tarnwick
