/*
 * Keeps a picture as one block of words, row after row without padding, so a row starts at row
 * times width. Drawing goes through the checked ScanLine, while filling and converting run over
 * the whole block.
 */
#include "ui/bitmap.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tarnwick {

void Bitmap::SetSize(int32_t width, int32_t height) {
    // One bad side clears both, so an empty bitmap is 0 by 0.
    if (width <= 0 || height <= 0) width = height = 0;
    if (width == width_ && height == height_) return;
    std::vector<uint32_t> words(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const int32_t keepWidth = std::min(width, width_), keepHeight = std::min(height, height_);
    for (int32_t y = 0; y < keepHeight; ++y)
        std::copy_n(&words_[static_cast<std::size_t>(y) * width_], keepWidth,
                    &words[static_cast<std::size_t>(y) * width]);
    // The old size is replaced last, because the copy above still needs it to find the old rows.
    words_ = std::move(words);
    width_ = width;
    height_ = height;
}

uint32_t* Bitmap::ScanLine(int32_t row) {
    return const_cast<uint32_t*>(std::as_const(*this).ScanLine(row));
}

const uint32_t* Bitmap::ScanLine(int32_t row) const {
    if (row < 0 || row >= height_) throw std::out_of_range("Scan line index out of range");
    return &words_[static_cast<std::size_t>(row) * width_];
}

void Bitmap::Fill(uint32_t word) { std::fill(words_.begin(), words_.end(), word); }

void Bitmap::Draw(Bitmap& target, int32_t x, int32_t y) const {
    // The bounds are in this bitmap's columns and rows. Drawn at x = -3 onto a target 5 wide, a
    // bitmap 10 wide has left 3 and right 8, so columns 3 to 7 land on 0 to 4.
    const int32_t left = std::max(0, -x), top = std::max(0, -y);
    const int32_t right = std::min(width_, target.width_ - x);
    const int32_t bottom = std::min(height_, target.height_ - y);
    // An empty height ends the loop by itself, but an empty width would hand std::copy a reversed
    // range.
    if (right <= left) return;
    for (int32_t row = top; row < bottom; ++row)
        std::copy(ScanLine(row) + left, ScanLine(row) + right, target.ScanLine(row + y) + left + x);
}

Result<Picture> Bitmap::ToPicture() const {
    Result<Picture> picture = Picture::Allocate(width_, height_, PixelOrder::RedHigh);
    if (picture) std::copy(words_.begin(), words_.end(), picture->pixels());
    return picture;
}

QImage Bitmap::View() const {
    return QImage(reinterpret_cast<const uchar*>(words_.data()), width_, height_,
                  static_cast<qsizetype>(width_) * 4, QImage::Format_RGB32);
}

}  // namespace tarnwick
