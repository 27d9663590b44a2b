#pragma once
// Big-endian readers and colour helpers shared by every reader of 3DO data.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick {

// Inline: decoders call these once per pixel.
inline int32_t ReadBE32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]);
}
inline uint16_t ReadBE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Big-endian writers, for the files the library writes.
void PutBE32(uint8_t* at, uint32_t value);
void AppendBE32(std::vector<uint8_t>& out, uint32_t value);
void AppendBE16(std::vector<uint8_t>& out, uint16_t value);

// Reverses the byte order of a word read from a file in machine order.
uint32_t SwapBE32(uint32_t value);

// A four-character tag as the word whose bytes in memory are its characters in file order.
constexpr uint32_t MakeTag(const char (&text)[5]) {
    const uint32_t b0 = static_cast<uint8_t>(text[0]), b1 = static_cast<uint8_t>(text[1]),
                   b2 = static_cast<uint8_t>(text[2]), b3 = static_cast<uint8_t>(text[3]);
    if constexpr (std::endian::native == std::endian::little)
        return b0 | b1 << 8 | b2 << 16 | b3 << 24;
    else
        return b0 << 24 | b1 << 16 | b2 << 8 | b3;
}

// The word at byte offset `offset` of `image` in machine order (no swapping).
uint32_t LoadWord(const uint8_t* image, std::size_t offset);

// Index of the first word-aligned word of the image equal to `tag`, or -1.
// Only whole words within `size` bytes are examined.
int32_t FindChunk(const uint8_t* image, int64_t size, uint32_t tag);

// A 15-bit 3DO colour as a pixel word: red in bits 0-7, green 8-15, blue 16-23.
constexpr uint32_t Rgb555To888(uint16_t c) {
    return ((c & 0x1Fu) << 19) | (((c >> 5) & 0x1Fu) << 11) | (((c >> 10) & 0x1Fu) << 3);
}

// The colour of a pixel word at the console's five bits a part.
constexpr uint16_t Rgb888To555(uint32_t word) {
    return static_cast<uint16_t>((word >> 3 & 0x1F) << 10 | (word >> 11 & 0x1F) << 5 | (word >> 19 & 0x1F));
}

}  // namespace tarnwick
