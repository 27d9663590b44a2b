#pragma once
// Hand-made stream chunks of streamed cel animations ("SANM") and of slide shows (IMAG
// pictures sent in "JOIN" pieces).

#include <cstdint>
#include <string_view>

#include "stream/stream_builder.h"

namespace tarnwick::testing {

// A "SANM" chunk: stream time, channel, subtype, then the subtype's fields.
Bytes SanmChunk(uint32_t time, uint32_t channel, std::string_view subtype, const Bytes& fields);
// A channel's header: its frame count and rate.
Bytes SanmHeader(uint32_t time, uint32_t channel, int32_t frames, int32_t fps);
// A control block for a 1-row uncoded 16-bit unpacked cel of width `width`.
Bytes SanmCcb(uint32_t time, uint32_t channel, int32_t width = 1);
// A frame whose pixels are `width` copies of `colour`, padded to the two words a row takes.
Bytes SanmFrameChunk(uint32_t time, uint32_t channel, uint16_t colour, uint32_t duration = 0, int32_t width = 1);

// An ANIM file: its "ANIM" chunk, a control block for `width` x `height` 8-bit coded
// unpacked cels, then `frames` pixel-data chunks of one row each.
Bytes AnimFile(uint32_t width, uint32_t height, int frames);

// A 2 x 2 IMAG picture of one 15-bit colour.
Bytes SolidImag(uint16_t colour);
// A picture in a header piece and one data piece sent at `time`, with a fill chunk between.
Bytes Slide(uint32_t time, const Bytes& imag);

}  // namespace tarnwick::testing
