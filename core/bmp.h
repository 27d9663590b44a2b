#pragma once
// The standard uncompressed 32-bit Windows bitmap file.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/output_file.h"
#include "core/picture.h"

namespace tarnwick {

constexpr uint32_t kBmpHeaderSize = 54;

// Writes row y (0 is the top) of a picture as its `width` bitmap words into `row`.
using BmpRowSource = std::function<void(int32_t y, uint32_t* row)>;

// The whole file: 54-byte header (resolution fields 0), rows bottom-up, each pixel's
// word stored little-endian (blue, green, red, fourth byte as the row holds it).
// `words` holds the rows top-first, `width` words each.
std::vector<uint8_t> EncodeBmp(int32_t width, int32_t height, const uint32_t* words);

// Whether `data` starts like a BMP file.
bool IsBmp(const uint8_t* data, std::size_t size);

// A BMP file as Tarnwick writes it (32 bits a pixel, uncompressed; rows bottom-up or
// top-down) as a RedLow picture: a fourth byte of 0xFF gives the undrawn word 0xFF000000,
// any other an opaque pixel. Refused for any other kind of BMP, a file cut short, or
// more than `pixelLimit` pixels.
Result<Picture> DecodeBmp(const uint8_t* data, std::size_t size, int64_t pixelLimit);
// The size DecodeBmp would give, from the header alone, refused as it would refuse it.
Result<PictureSize> BmpSize(const uint8_t* data, std::size_t size, int64_t pixelLimit);

// Creates or replaces `path`, whole or not at all (as OutputFile does for `naming`).
Status WriteBmp(const std::string& path, Naming naming, int32_t width, int32_t height, const uint32_t* words);
// The same file, its rows drawn by `rows` straight into the file's bytes.
Status WriteBmp(const std::string& path, Naming naming, int32_t width, int32_t height, const BmpRowSource& rows);

}  // namespace tarnwick
