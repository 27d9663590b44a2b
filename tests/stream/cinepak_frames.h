#pragma once
// Hand-made Cinepak frames for tests, and the frames of a 3DO film file.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "stream/cinepak.h"

namespace tarnwick::testing {

// The decoder's result: kDecoded, else the refusal's cause.
inline constexpr const char* kDecoded = "decoded";
inline std::string DecodeOutcome(CinepakDecoder& decoder, const uint8_t* data, std::size_t length, uint32_t* pixels,
                                 int32_t width, int32_t height) {
    const Status decoded = decoder.DecodeFrame(data, length, pixels, width, height);
    return decoded ? kDecoded : decoded.error().cause;
}

using Bytes = std::vector<uint8_t>;

Bytes Be16(uint16_t value);
Bytes Be32(uint32_t value);
Bytes Join(std::initializer_list<Bytes> parts);

// A chunk: id, size (header included), payload.
Bytes CvidChunk(uint16_t id, const Bytes& payload);
// A strip header (id 0x1000, size covering the chunks) followed by the chunks.
Bytes CvidStrip(uint16_t bottom, uint16_t right, std::initializer_list<Bytes> chunks,
                uint16_t top = 0, uint16_t left = 0);
// The 10-byte frame header followed by `parts` (strips, or other chunks between them).
Bytes CvidFrame(uint16_t strips, std::initializer_list<Bytes> parts);

// A colour codebook entry (6 bytes) and a grey one (4 bytes).
Bytes ColourEntry(uint8_t y0, uint8_t y1, uint8_t y2, uint8_t y3, int8_t u, int8_t v);
Bytes GreyEntry(uint8_t y0, uint8_t y1, uint8_t y2, uint8_t y3);

// The Cinepak data of every "FRME" film chunk of a 3DO stream file, in file order: the
// bytes from chunk offset 28, as many as the frame size at offset 24 gives (clamped to
// the chunk).
std::vector<Bytes> FilmFrames(const Bytes& file);

}  // namespace tarnwick::testing
