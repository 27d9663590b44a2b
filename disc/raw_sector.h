#pragma once
// Raw 2352-byte Mode 1 sectors made from 2048 bytes of user data, as a CD drive reads them:
// sync pattern, header with the sector's address, the data, its EDC and the P and Q parity.

#include <cstdint>

namespace tarnwick {

// Fills the 2352 bytes at `out` for the data track's sector `address` (0 at the start of
// the track, which lies after the two-second lead-in).
void MakeMode1Sector(uint32_t address, const uint8_t* data, uint8_t* out);

}  // namespace tarnwick
