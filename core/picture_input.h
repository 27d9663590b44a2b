#pragma once
// Pictures taken in to be written as 3DO files: PNG files, and the BMP files Tarnwick writes.

#include <cstdint>
#include <string>

#include "core/error.h"
#include "core/picture.h"

namespace tarnwick {

// The most pixels a picture taken in may have: no 3DO picture written here holds more.
constexpr int64_t kPictureInputPixelLimit = 16'777'216;

// A PNG or BMP file in memory, told by its first bytes, as a RedLow picture with undrawn
// pixels 0xFF000000 (see DecodePng, DecodeBmp).
Result<Picture> DecodePictureInput(const uint8_t* data, std::size_t size);
Result<Picture> ReadPictureInput(const std::string& path);

// The size those would give, from the file's header alone: many large pictures can be
// refused for their sizes before one is decoded.
Result<PictureSize> PictureInputSize(const uint8_t* data, std::size_t size);
Result<PictureSize> ReadPictureInputSize(const std::string& path);

}  // namespace tarnwick
