#include "core/display.h"

#include <cstring>

#include "core/picdata.h"

namespace tarnwick {

void PictureRowToBitmap(const uint32_t* src, uint32_t* dst, int32_t count, bool isStreamFrame) {
    if (count <= 0) return;
    if (isStreamFrame) {
        std::memcpy(dst, src, static_cast<std::size_t>(count) * sizeof(uint32_t));
        return;
    }
    for (int32_t x = 0; x < count; ++x) {
        const uint32_t v = src[x];
        dst[x] = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
    }
}

void PicdataRowToBitmap(int32_t y, uint32_t* dst, bool isStreamFrame) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(picdata.width);
    PictureRowToBitmap(picdata.pixels.get() + row, dst, picdata.width, isStreamFrame);
}

std::vector<uint32_t> PicdataToBitmap(bool isStreamFrame) {
    if (!picdata.pixels || picdata.width <= 0 || picdata.height <= 0) return {};
    const auto width = static_cast<std::size_t>(picdata.width);
    std::vector<uint32_t> out(width * static_cast<std::size_t>(picdata.height));
    for (int32_t y = 0; y < picdata.height; ++y) PicdataRowToBitmap(y, out.data() + y * width, isStreamFrame);
    return out;
}

}  // namespace tarnwick
