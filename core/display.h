#pragma once
// How a picture's words become the words of a 32-bit bitmap (blue in bits 0-7).

#include <cstdint>
#include <vector>

#include "core/picture.h"

namespace tarnwick {

// Copies `count` picture words into bitmap words. RedLow words (CEL, IMAG) have red and
// blue exchanged; RedHigh words (stream frames) are already in bitmap order. The top
// byte passes unchanged in both cases.
void PictureRowToBitmap(const uint32_t* src, uint32_t* dst, int32_t count, PixelOrder order);

// Row y of `picture` (0 is the top) as bitmap words.
void PictureRowToBitmap(const Picture& picture, int32_t y, uint32_t* dst);

// The whole picture as bitmap words, rows top-first; empty for an empty picture.
std::vector<uint32_t> PictureToBitmap(const Picture& picture);

}  // namespace tarnwick
