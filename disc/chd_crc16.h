#pragma once
// The 16-bit CRC a CHD keeps for its map and for each hunk: polynomial 0x1021, first value
// 0xFFFF, bits taken high first, nothing reflected or inverted.

#include <cstddef>
#include <cstdint>

namespace tarnwick {

uint16_t ChdCrc16(const uint8_t* data, std::size_t size, uint16_t crc = 0xFFFF);

}  // namespace tarnwick
