#include "core/display.h"

#include <cstring>

namespace tarnwick {

void PictureRowToBitmap(const uint32_t* src, uint32_t* dst, int32_t count, PixelOrder order) {
    if (count <= 0) return;
    if (order == PixelOrder::RedHigh) {
        std::memcpy(dst, src, static_cast<std::size_t>(count) * sizeof(uint32_t));
        return;
    }
    for (int32_t x = 0; x < count; ++x) {
        const uint32_t v = src[x];
        dst[x] = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
    }
}

void PictureRowToBitmap(const Picture& picture, int32_t y, uint32_t* dst) {
    PictureRowToBitmap(picture.row(y), dst, picture.width(), picture.order());
}

std::vector<uint32_t> PictureToBitmap(const Picture& picture) {
    if (picture.empty()) return {};
    const auto width = static_cast<std::size_t>(picture.width());
    std::vector<uint32_t> out(width * static_cast<std::size_t>(picture.height()));
    for (int32_t y = 0; y < picture.height(); ++y) PictureRowToBitmap(picture, y, out.data() + y * width);
    return out;
}

}  // namespace tarnwick
