/*
 * Converts between machine words and big-endian bytes by shifting, so the results don't depend on
 * the host's byte order; LoadWord and FindChunk instead work on words exactly as memory holds
 * them.
 */
#include "core/bytes.h"

#include <cstring>

namespace tarnwick {

uint32_t SwapBE32(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

void PutBE32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

void AppendBE32(std::vector<uint8_t>& out, uint32_t value) {
    const std::size_t at = out.size();
    out.resize(at + 4);
    // The address is taken after the resize, which may have moved the buffer.
    PutBE32(out.data() + at, value);
}

void AppendBE16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

uint32_t LoadWord(const uint8_t* image, std::size_t offset) {
    uint32_t word;
    // A copy, because `offset` need not be a multiple of four.
    std::memcpy(&word, image + offset, sizeof word);
    return word;
}

// Gives a word index, not a byte offset: a tag at byte 8 returns 2.
int32_t FindChunk(const uint8_t* image, int64_t size, uint32_t tag) {
    const int64_t words = size / 4;
    for (int64_t i = 0; i < words; ++i)
        if (LoadWord(image, static_cast<std::size_t>(i) * 4) == tag) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace tarnwick
