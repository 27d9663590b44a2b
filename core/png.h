#pragma once
// PNG files through libpng: the pictures Tarnwick writes, and those it takes back in.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error.h"
#include "core/output_file.h"
#include "core/picture.h"

namespace tarnwick {

// `picture` as a PNG file with the same red, green and blue: RGB when no pixel is undrawn,
// else RGBA with alpha 255 minus the word's top byte, so that undrawn pixels (0xFF) are
// transparent. Creates or replaces `path`, whole or not at all (as OutputFile does for
// `naming`).
Status WritePng(const std::string& path, Naming naming, const Picture& picture);

// Whether `data` starts with the PNG signature.
bool IsPng(const uint8_t* data, std::size_t size);

// A PNG file in memory as a RedLow picture: alpha 0 gives the undrawn word 0xFF000000,
// any other alpha an opaque pixel (top byte 0). Refused when it is not a PNG file, is
// damaged, or has more than `pixelLimit` pixels.
Result<Picture> DecodePng(const uint8_t* data, std::size_t size, int64_t pixelLimit);
// The size DecodePng would give, from the header alone, refused as it would refuse it.
Result<PictureSize> PngSize(const uint8_t* data, std::size_t size, int64_t pixelLimit);

}  // namespace tarnwick
