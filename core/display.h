#pragma once
// How picdata's words become the words of a 32-bit bitmap (blue in bits 0-7).

#include <cstdint>
#include <vector>

namespace tarnwick {

// Copies `count` picture words into bitmap words. CEL and IMAG words have red in
// bits 0-7, so red and blue are exchanged; stream frames are already in bitmap order.
// The top byte passes unchanged in both cases.
void PictureRowToBitmap(const uint32_t* src, uint32_t* dst, int32_t count, bool isStreamFrame);

// Row y of picdata (0 is the top) as bitmap words.
void PicdataRowToBitmap(int32_t y, uint32_t* dst, bool isStreamFrame);

// The whole of picdata as bitmap words, rows top-first.
std::vector<uint32_t> PicdataToBitmap(bool isStreamFrame);

}  // namespace tarnwick
