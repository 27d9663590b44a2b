/*
 * Makes Pictures that own their pixel arrays: Allocate reports failure as an error and sets the
 * size once the memory is there, while Clone copies words, size and order.
 */
#include "core/picture.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace tarnwick {

Result<Picture> Picture::Allocate(int32_t width, int32_t height, PixelOrder order) {
    if (width <= 0 || height <= 0) return MakeError(ErrorCode::BadData, "the picture has no pixels");
    const auto count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // Two int32 sides can't overflow the 64-bit product; the byte count may still exceed size_t,
    // as 40000 x 40000 does where that has 32 bits.
    if (count > SIZE_MAX / sizeof(uint32_t)) return MakeError(ErrorCode::TooLarge, "the picture is too large");
    Picture picture;
    picture.pixels_.reset(new (std::nothrow) uint32_t[count]);
    if (!picture.pixels_) return MakeError(ErrorCode::OutOfMemory, "not enough memory for the picture");
    picture.width_ = width;
    picture.height_ = height;
    picture.order_ = order;
    return picture;
}

Picture Picture::Clone() const {
    Picture copy;
    if (empty()) return copy;
    const auto count = static_cast<std::size_t>(pixelCount());
    // Unlike Allocate, this new throws when memory runs out.
    copy.pixels_.reset(new uint32_t[count]);
    std::copy_n(pixels_.get(), count, copy.pixels_.get());
    copy.width_ = width_;
    copy.height_ = height_;
    copy.order_ = order_;
    return copy;
}

}  // namespace tarnwick
