#include "disc/raw_sector.h"

#include <array>
#include <cstring>

#include "disc/chd_ecc.h"
#include "disc/sector_source.h"

namespace tarnwick {

namespace {

constexpr int kDataAt = 16;
constexpr int kEdcAt = 2064;
constexpr uint32_t kLeadInFrames = 150;

// The EDC is a CRC of 32 bits over the sync, header and data, bits taken low first, of the
// polynomial x^32 + x^31 + x^16 + x^15 + x^4 + x^3 + x + 1 (ECMA-130 section 14.3).
constexpr std::array<uint32_t, 256> MakeEdcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? 0xD8018001u : 0);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kEdcTable = MakeEdcTable();

uint8_t Bcd(uint32_t value) { return static_cast<uint8_t>((value / 10) << 4 | value % 10); }

}  // namespace

void MakeMode1Sector(uint32_t address, const uint8_t* data, uint8_t* out) {
    const uint32_t frame = address + kLeadInFrames;
    out[12] = Bcd(frame / (60 * 75));
    out[13] = Bcd(frame / 75 % 60);
    out[14] = Bcd(frame % 75);
    out[15] = 1;
    std::memcpy(out + kDataAt, data, kDataSectorBytes);
    // The sync pattern counts in the EDC; the parity, which counts the EDC, comes last.
    out[0] = out[11] = 0;
    std::memset(out + 1, 0xFF, 10);
    uint32_t edc = 0;
    for (int i = 0; i < kEdcAt; ++i) edc = (edc >> 8) ^ kEdcTable[(edc ^ out[i]) & 0xFF];
    for (int i = 0; i < 4; ++i) out[kEdcAt + i] = static_cast<uint8_t>(edc >> (8 * i));
    std::memset(out + kEdcAt + 4, 0, 8);
    RestoreSectorSyncAndParity(out);
}

}  // namespace tarnwick
