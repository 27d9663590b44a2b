#pragma once
// 3DO IMAG pictures and banner screens: 16-bit colours, two rows to a 32-bit word.

#include <cstdint>
#include <string>

#include "core/error.h"
#include "core/file_image.h"
#include "core/picture.h"

namespace tarnwick {

constexpr int64_t kImagPixelLimit = 16'777'216;

// The layouts the reader knows; each is told by its first words.
enum class ImagKind { Imag, Banner };

struct ImagPicture {
    ImagKind kind = ImagKind::Imag;
    Picture picture;  // RedLow
    int32_t bitsPerPixel = 16;  // 24 for deep colour
};

// Refused with legacyCode 1 cannot be opened; 2 over the file size limit; 3 neither "IMAG"
// nor a banner screen at the start (NotThisKind), or no "PDAT"; 4 the picture is empty,
// over the pixel limit, longer than the file, or its memory cannot be had.
Result<ImagPicture> ReadImag(const FileImage& image);
Result<ImagPicture> ReadImagFile(const std::string& path);

// A banner screen starts with the bytes 01 41 50 50 and "SCRN".
bool IsBannerScreen(const FileImage& image);

}  // namespace tarnwick
