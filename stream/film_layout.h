#pragma once
// Where a stream's film chunks keep their fields: the film header ("FILM" chunk, subtype
// "FHDR") and the frame chunks ("FRME"). Offsets count from the chunk's first byte.

#include <cstddef>
#include <cstdint>

#include "core/bytes.h"

namespace tarnwick {

constexpr uint32_t kFilmTag = MakeTag("FILM");
constexpr uint32_t kFhdrTag = MakeTag("FHDR");
constexpr uint32_t kFrmeTag = MakeTag("FRME");

constexpr std::size_t kFilmSubtypeAt = 16;
constexpr std::size_t kFilmCodecAt = 24;
constexpr std::size_t kFilmHeightAt = 28;
constexpr std::size_t kFilmWidthAt = 32;
constexpr std::size_t kFilmFrameCountAt = 40;
// Bytes of the header up to and including the frame count.
constexpr std::size_t kFilmHeaderFieldBytes = 44;

constexpr std::size_t kFrameDurationAt = 20;
constexpr std::size_t kFrameSizeAt = 24;
// The Cinepak data starts right after the frame fields.
constexpr uint32_t kFrameDataAt = 28;

}  // namespace tarnwick
