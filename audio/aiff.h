#pragma once
// The console's sound files: AIFF with 8- or 16-bit samples, and AIFC uncompressed or
// with SDX2 compression.

#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/sound.h"
#include "core/error.h"

namespace tarnwick {

// Whether the bytes start as an AIFF or AIFC file ("FORM" .... "AIFF"/"AIFC").
bool IsAiff(const uint8_t* data, std::size_t size);

// Chunks may come in any order. Sound data shorter than the COMM chunk's frame count gives
// the frames that are there, with a warning; a missing COMM chunk, a rate of 0 or a
// compression other than NONE or SDX2 is an error.
Result<Sound> ReadAiff(const uint8_t* data, std::size_t size, SoundReading reading = SoundReading::Decode);

// The 80-bit extended float of the COMM chunk's rate as it stands: negative, infinite and
// not-a-number values included, so that a refusal can name them.
double ExtendedValue(const uint8_t* bytes);

}  // namespace tarnwick
