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

// Refused as NotThisKind when neither "IMAG" nor a banner screen is at the start; BadData
// for no "PDAT", an empty picture or one longer than the file; TooLarge over the pixel
// limit; OutOfMemory when its memory cannot be had. The file's read refuses as ReadFileImage.
Result<ImagPicture> ReadImag(const FileImage& image);
Result<ImagPicture> ReadImagFile(const std::string& path);

// A banner screen starts with the bytes 01 41 50 50 and "SCRN".
bool IsBannerScreen(const FileImage& image);

}  // namespace tarnwick
