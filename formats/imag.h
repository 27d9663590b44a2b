#pragma once
// 3DO IMAG pictures and banner screens: 16-bit colours, two rows to a 32-bit word.

#include <cstdint>
#include <string>

#include "core/file_image.h"

namespace tarnwick {

constexpr int64_t kImagPixelLimit = 16'777'216;

// Reads the picture straight into picdata.
// 0 read; 1 cannot be opened; 2 over the file size limit; 3 neither "IMAG" nor a banner
// screen at the start, or no "PDAT"; 4 the picture is empty, over the pixel limit, longer
// than the file, or its memory cannot be had.
int LoadImag(const std::string& path);

// The same over a file image already in memory.
int LoadImagImage(const FileImage& image);

// A banner screen starts with the bytes 01 41 50 50 and "SCRN".
bool IsBannerScreen(const FileImage& image);

}  // namespace tarnwick
