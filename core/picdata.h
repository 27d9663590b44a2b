#pragma once
// The one decoded picture the tool holds at a time.

#include <cstdint>
#include <memory>

namespace tarnwick {

struct PicData {
    int32_t width = 0;
    int32_t height = 0;
    // width x height words, row-major, top row first. CEL and IMAG words hold red in
    // bits 0-7; stream frames hold 0x00RRGGBB.
    std::unique_ptr<uint32_t[]> pixels;
};

extern PicData picdata;

// Allocates picdata.pixels for its current width x height (contents undefined).
// False when either side is not positive or the memory cannot be had.
bool AllocatePicturePixels();

}  // namespace tarnwick
