#pragma once
// 3DO ANIM files: flip-book animations made of cels. Every pixel-data chunk is one frame,
// drawn with the control block and palette that stand last before it in the file; an
// "ANIM" chunk, when present, gives the pace.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/error.h"
#include "core/file_image.h"

namespace tarnwick {

// Frames beyond this many are refused rather than indexed.
constexpr std::size_t kAnimFrameLimit = 100'000;

struct AnimFrame {
    int64_t ccbAt = -1;   // the control block chunk in force
    int64_t plutAt = -1;  // the palette chunk in force, -1 when none came yet
    int64_t pdatAt = -1;  // this frame's pixel-data chunk
};

struct AnimFile {
    std::vector<AnimFrame> frames;
    // The "ANIM" chunk's time per frame, in 1/60 s; 0 when the file has no such chunk.
    int32_t frameSixtieths = 0;
    // Where a chunk that does not fit the file ended the walk before the end, and why.
    std::optional<Error> cutShort;
};

// The frames of a whole file in memory. NotThisKind unless the file holds an "ANIM" chunk
// and a frame, or two frames or more (a single cel is a CEL file). The walk stops at a
// chunk that does not fit the file; the frames before it are kept, and cutShort tells it.
Result<AnimFile> ReadAnim(const uint8_t* data, int64_t size);

// One frame as a CEL file of its own: its control block, its palette's first 32 entries
// and its pixel-data chunk, in this order.
FileImage AnimFrameCel(const uint8_t* data, int64_t size, const AnimFrame& frame);

}  // namespace tarnwick
