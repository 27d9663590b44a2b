#include "disc/chd_ecc.h"

#include <array>
#include <cstring>

namespace tarnwick {

namespace {

constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr int kHeaderAt = 12;
constexpr int kPAt = 2076;
constexpr int kQAt = 2248;
constexpr int kSectorBytes = 2352;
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

// Each pass runs its codewords side by side, a byte of every word at a time, eight words to
// a 64-bit number: P has 86 words of 24 bytes, Q 52 of 43.
constexpr int kLanes = 88;
constexpr int kGroups = kLanes / 8;

// Eight bytes each multiplied by x.
uint64_t TimesX(uint64_t v) {
    const uint64_t high = v & 0x8080808080808080u;
    return ((v & 0x7F7F7F7F7F7F7F7Fu) << 1) ^ ((high >> 7) * 0x1D);
}

class Codewords {
public:
    // The next byte of every word, one a lane.
    void Feed(const uint8_t* lanes) {
        for (int g = 0; g < kGroups; ++g) {
            uint64_t v;
            std::memcpy(&v, lanes + 8 * g, 8);
            a_[g] = TimesX(a_[g] ^ v);
            b_[g] ^= v;
        }
    }
    // The two parity bytes of word k go to parity[k] and parity[k + words].
    void Close(int words, uint8_t* parity) const {
        uint8_t a[kLanes], b[kLanes];
        std::memcpy(a, a_, sizeof a);
        std::memcpy(b, b_, sizeof b);
        for (int word = 0; word < words; ++word) {
            const uint8_t closed = kGf.overXPlus1[kGf.timesX[a[word]] ^ b[word]];
            parity[word] = closed;
            parity[word + words] = static_cast<uint8_t>(closed ^ b[word]);
        }
    }

private:
    uint64_t a_[kGroups] = {}, b_[kGroups] = {};
};

}  // namespace

void RestoreSectorSyncAndParity(uint8_t* sector) {
    std::memcpy(sector, kSync, sizeof kSync);
    // The region as 26 rows of 86 bytes: P word w reads column w of the first 24 rows, Q
    // words 2j and 2j + 1 read columns 2k and 2k + 1 of row j + k (wrapping), k = 0..42.
    uint8_t region[kQSpan + kLanes - 86] = {};
    std::memcpy(region, sector + kHeaderAt, kPSpan);
    if (sector[15] == 2) std::memset(region, 0, 4);
    Codewords p;
    for (int row = 0; row < 24; ++row) p.Feed(region + row * 86);
    p.Close(86, region + kPSpan);
    Codewords q;
    uint8_t lanes[kLanes] = {};
    for (int k = 0; k < 43; ++k) {
        for (int j = 0, row = k % 26; j < 26; ++j, row = row == 25 ? 0 : row + 1) {
            lanes[2 * j] = region[row * 86 + 2 * k];
            lanes[2 * j + 1] = region[row * 86 + 2 * k + 1];
        }
        q.Feed(lanes);
    }
    q.Close(52, sector + kQAt);
    std::memcpy(sector + kPAt, region + kPSpan, kQSpan - kPSpan);
}

bool StartsWithSectorSync(const uint8_t* sector) { return std::memcmp(sector, kSync, sizeof kSync) == 0; }

bool LeaveOutSectorSyncAndParity(uint8_t* sector) {
    if (!StartsWithSectorSync(sector)) return false;
    uint8_t rebuilt[kSectorBytes];
    std::memcpy(rebuilt, sector, kSectorBytes);
    RestoreSectorSyncAndParity(rebuilt);
    if (std::memcmp(rebuilt + kPAt, sector + kPAt, kSectorBytes - kPAt) != 0) return false;
    std::memset(sector, 0, sizeof kSync);
    std::memset(sector + kPAt, 0, kSectorBytes - kPAt);
    return true;
}

}  // namespace tarnwick
