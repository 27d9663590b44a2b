#pragma once
// The 320x240 pictures the picture benchmarks decode, made in memory with the tests' CEL
// builder, and the copy of the same output every decoder is measured beside.

#include <cstdint>
#include <vector>

#include "core/file_image.h"

namespace tarnwick::bench {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

FileImage Image(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Bytes(const FileImage& image);

// A CEL file of `bpp` bits, packed or not, coded through a 32-entry palette or not.
FileImage Cel(int bpp, bool packed, bool uncoded);
// A 16-bit uncoded cel of two rows to a word.
FileImage LeftRightCel();
// IMAG files: 16-bit; 16-bit through a colour table list with a table for every line;
// 32 bits per pixel.
FileImage Imag();
FileImage VdlImag();
FileImage DeepImag();

}  // namespace tarnwick::bench
