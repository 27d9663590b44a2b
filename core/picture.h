#pragma once
// A decoded picture: a value that owns its pixels and knows its size and word order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/error.h"

namespace tarnwick {

struct PictureSize {
    int32_t width = 0;
    int32_t height = 0;
};

// How a pixel word holds its colour. CEL and IMAG pictures put red in bits 0-7; stream
// frames are 0x00RRGGBB, already in the bitmap's order. The top byte is kept either way:
// 0xFF there marks a pixel a CEL leaves undrawn.
enum class PixelOrder { RedLow, RedHigh };

class Picture {
public:
    Picture() = default;

    // width x height words, contents undefined. Refused when a side is not positive or
    // the memory cannot be had.
    static Result<Picture> Allocate(int32_t width, int32_t height, PixelOrder order);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    PixelOrder order() const { return order_; }
    bool empty() const { return pixels_ == nullptr; }
    int64_t pixelCount() const { return static_cast<int64_t>(width_) * height_; }

    uint32_t* pixels() { return pixels_.get(); }
    const uint32_t* pixels() const { return pixels_.get(); }
    uint32_t* row(int32_t y) { return pixels_.get() + static_cast<int64_t>(y) * width_; }
    const uint32_t* row(int32_t y) const { return pixels_.get() + static_cast<int64_t>(y) * width_; }

    Picture Clone() const;

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    PixelOrder order_ = PixelOrder::RedLow;
    std::unique_ptr<uint32_t[]> pixels_;
};

// Pictures read one at a time by number, each as often as needed, their sizes known before
// any is read (from their files' headers): many large ones are never held decoded at once.
struct PictureReader {
    std::vector<PictureSize> sizes;
    std::function<Result<Picture>(std::size_t index)> read;
};

}  // namespace tarnwick
