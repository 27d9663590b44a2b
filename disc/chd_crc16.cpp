#include "disc/chd_crc16.h"

#include <array>

namespace tarnwick {

namespace {

// kTables[k][b]: the CRC's change from byte b followed by k zero bytes, so that eight bytes
// are taken in one step instead of eight dependent ones.
using Tables = std::array<std::array<uint16_t, 256>, 8>;

constexpr Tables MakeTables() {
    Tables tables{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        tables[0][byte] = static_cast<uint16_t>(crc);
    }
    for (std::size_t k = 1; k < tables.size(); ++k)
        for (unsigned byte = 0; byte < 256; ++byte) {
            const unsigned before = tables[k - 1][byte];
            tables[k][byte] = static_cast<uint16_t>(before << 8 ^ tables[0][before >> 8]);
        }
    return tables;
}

constexpr Tables kTables = MakeTables();

}  // namespace

uint16_t ChdCrc16(const uint8_t* data, std::size_t size, uint16_t crc) {
    const auto& t = kTables;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const uint8_t* d = data + i;
        crc = static_cast<uint16_t>(t[7][(crc >> 8) ^ d[0]] ^ t[6][(crc & 0xFF) ^ d[1]] ^ t[5][d[2]] ^ t[4][d[3]] ^
                                    t[3][d[4]] ^ t[2][d[5]] ^ t[1][d[6]] ^ t[0][d[7]]);
    }
    for (; i < size; ++i) crc = static_cast<uint16_t>(crc << 8 ^ t[0][(crc >> 8 ^ data[i]) & 0xFF]);
    return crc;
}

}  // namespace tarnwick
