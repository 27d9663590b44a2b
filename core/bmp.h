#pragma once
// The standard uncompressed 32-bit Windows bitmap file.

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

constexpr uint32_t kBmpHeaderSize = 54;

// The whole file: 54-byte header (resolution fields 0), rows bottom-up, each pixel's
// word stored little-endian (blue, green, red, fourth byte as the row holds it).
// `words` holds the rows top-first, `width` words each.
std::vector<uint8_t> EncodeBmp(int32_t width, int32_t height, const uint32_t* words);

// Creates or replaces `path`; false when it cannot be written completely.
bool WriteBmp(const std::string& path, int32_t width, int32_t height, const uint32_t* words);

}  // namespace tarnwick
