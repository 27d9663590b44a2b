#pragma once
// A 32-bit bitmap: rows of words, blue in bits 0-7, green 8-15, red 16-23, a fourth
// byte in 24-31 that is kept as written.

#include <QImage>
#include <cstdint>
#include <vector>

#include "core/error.h"
#include "core/picture.h"

namespace tarnwick {

class Bitmap {
public:
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    // Keeps the pixels the old and new sizes share; new pixels are 0. A side of 0 or
    // below empties the bitmap.
    void SetSize(int32_t width, int32_t height);
    // Throws std::out_of_range for a row outside the bitmap.
    uint32_t* ScanLine(int32_t row);
    const uint32_t* ScanLine(int32_t row) const;
    void Fill(uint32_t word);
    // Copies this bitmap into `target` with its top-left corner at (x, y), clipped.
    void Draw(Bitmap& target, int32_t x, int32_t y) const;
    // A copy as a picture of words in the bitmap's order (the fourth byte kept), for the
    // picture writers; refused for an empty bitmap.
    Result<Picture> ToPicture() const;
    // A view for painting, valid until the bitmap next changes size.
    QImage View() const;

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint32_t> words_;
};

}  // namespace tarnwick
