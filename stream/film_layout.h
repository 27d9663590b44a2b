#pragma once
// Where a stream's film chunks keep their fields: the film header ("FILM" chunk, subtype
// "FHDR") and the frame chunks ("FRME"). Offsets count from the chunk's first byte.

#include <cstddef>
#include <cstdint>

#include "core/bytes.h"

namespace tarnwick {

constexpr uint32_t kFilmTag = MakeTag("FILM");
// Counts as a film chunk wherever "FILM" does.
constexpr uint32_t kEzflTag = MakeTag("EZFL");
constexpr bool IsFilmChunk(uint32_t tag) { return tag == kFilmTag || tag == kEzflTag; }
constexpr uint32_t kFhdrTag = MakeTag("FHDR");
constexpr uint32_t kFrmeTag = MakeTag("FRME");

constexpr std::size_t kChunkTimeAt = 8;  // stream ticks, as in every stream chunk
constexpr std::size_t kFilmSubtypeAt = 16;
constexpr std::size_t kFilmCodecAt = 24;
constexpr std::size_t kFilmHeightAt = 28;
constexpr std::size_t kFilmWidthAt = 32;
constexpr std::size_t kFilmFrameCountAt = 40;
// Bytes of the header up to and including the frame count.
constexpr std::size_t kFilmHeaderFieldBytes = 44;

// A file may start with a bare film header: "FHDR" where a film chunk's subtype would be,
// every field 16 bytes earlier. The chunk at offset 28 follows it (its size at 32), and
// the frames start after that chunk.
constexpr int kBareHeaderShift = 16;
constexpr int64_t kBareHeaderNextChunkAt = 28;

constexpr std::size_t kFrameDurationAt = 20;
constexpr std::size_t kFrameSizeAt = 24;
// The Cinepak data starts right after the frame fields.
constexpr uint32_t kFrameDataAt = 28;

}  // namespace tarnwick
