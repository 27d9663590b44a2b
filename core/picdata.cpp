/*
 * Reallocates the shared picture's pixels; the old ones are freed first, so two sets never coexist
 * and a false return leaves pixels null.
 */
#include "core/picdata.h"

#include <new>

namespace tarnwick {

PicData picdata;

bool AllocatePicturePixels() {
    picdata.pixels.reset();
    if (picdata.width <= 0 || picdata.height <= 0) return false;
    const auto count = static_cast<uint64_t>(picdata.width) * static_cast<uint64_t>(picdata.height);
    if (count > SIZE_MAX / sizeof(uint32_t)) return false;
    picdata.pixels.reset(new (std::nothrow) uint32_t[count]);
    return picdata.pixels != nullptr;
}

}  // namespace tarnwick
