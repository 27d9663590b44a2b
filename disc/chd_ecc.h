#pragma once
// The CD codecs of a CHD leave out the sync pattern and the P and Q parity of every data
// sector whose parity was sound, and mark those sectors in a bitmap. This puts them back,
// computed as ECMA-130 (section 14 and annex A) defines them.

#include <cstdint>

namespace tarnwick {

// Writes the 12-byte sync pattern and the P (172 bytes at 2076) and Q (104 bytes at 2248)
// parity of the 2352-byte raw sector at `sector` from its header and data. In a Mode 2
// sector the parity counts the header as zeros.
void RestoreSectorSyncAndParity(uint8_t* sector);

// The other way: where the sector starts with the sync pattern and its P and Q parity are
// sound, zeroes the sync and the parity and answers true; else leaves it as it is.
bool LeaveOutSectorSyncAndParity(uint8_t* sector);

// Whether the sector starts with the sync pattern, as every data sector does.
bool StartsWithSectorSync(const uint8_t* sector);

}  // namespace tarnwick
