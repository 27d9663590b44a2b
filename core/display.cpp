#include "core/display.h"

#include <cstring>

namespace tarnwick {

void PictureRowToBitmap(const uint32_t* src, uint32_t* dst, int32_t count, PixelOrder order) {
    if (count <= 0) return;
    if (order == PixelOrder::RedHigh) {
        std::memcpy(dst, src, static_cast<std::size_t>(count) * sizeof(uint32_t));
        return;
    }
    const auto swap = [](auto v) { return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu); };
    // Four words at a time in the compiler's vector type, whatever the optimisation flags:
    // this loop is most of the work of writing a picture file.
    using Words = uint32_t __attribute__((vector_size(16)));
    int32_t x = 0;
    for (; x + 4 <= count; x += 4) {
        Words v;
        std::memcpy(&v, src + x, sizeof v);
        v = swap(v);
        std::memcpy(dst + x, &v, sizeof v);
    }
    for (; x < count; ++x) dst[x] = swap(src[x]);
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
