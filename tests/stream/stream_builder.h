#pragma once
// Hand-made 3DO stream files: chunks, film headers and film frames carrying Cinepak data.

#include <cstdint>
#include <string_view>

#include "stream/cinepak_frames.h"

namespace tarnwick::testing {

// The four characters of a tag as stored in the file.
Bytes Tag(std::string_view fourChars);
// A chunk whose size covers its 8-byte header and the payload.
Bytes StreamChunk(std::string_view tag, const Bytes& payload);
// A film chunk: tag, size, two unused words, subtype, then the subtype's fields.
Bytes FilmChunk(std::string_view subtype, const Bytes& fields, std::string_view tag = "FILM");
// The film header chunk (44 bytes).
Bytes FilmHeader(int32_t width, int32_t height, int32_t frameCount, std::string_view codec = "cvid",
                 std::string_view tag = "FILM");
// A bare film header: its fields without a film chunk's lead-in (28 bytes), then a 16-byte
// chunk at offset 28 whose size field holds `chunkSizeAt32`; the frame walk starts that
// many bytes after offset 28.
Bytes BareFilmHeader(int32_t width, int32_t height, int32_t frameCount, uint32_t chunkSizeAt32);
// A frame chunk: duration, the Cinepak data's size, the data.
Bytes FilmFrame(const Bytes& cinepak, int32_t duration = 1, std::string_view tag = "FILM");
// One-strip Cinepak key frames painting a width x height picture (sides multiples of 4)
// in one colour: the grey `level`, which decodes to the words 0x00LLLLLL, or the colour of
// a codebook entry with luminance y and colour differences u, v.
Bytes GreyFrame(uint16_t width, uint16_t height, uint8_t level);
Bytes ColourFrame(uint16_t width, uint16_t height, uint8_t y, int8_t u, int8_t v);
constexpr uint32_t GreyWord(uint8_t level) { return 0x010101u * level; }

}  // namespace tarnwick::testing
