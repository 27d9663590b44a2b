#pragma once
// ANIM files: new ones from frames of one size, and one frame of an existing one changed.

#include <cstdint>
#include <vector>

#include "core/error.h"
#include "core/file_image.h"
#include "core/picture.h"
#include "formats/cel_encoder.h"

namespace tarnwick {

// An "ANIM" chunk (one control block for every frame, `frameSixtieths` 1/60 s a frame),
// the control block, a palette of all the frames' colours when coded, then one pixel-data
// chunk a frame. Refused by the frames' sizes before any is read when they differ or do
// not fit a cel. One frame is held decoded at a time; a coded animation reads each twice,
// first for the palette.
Result<std::vector<uint8_t>> EncodeAnim(const PictureReader& frames, const CelForm& form, int32_t frameSixtieths);

// `original`, an ANIM file, with frame `frame` (from 0) drawn as `picture` in the form of
// the control block and palette in force for it; everything else is kept. `newPalette`
// replaces that palette, which is allowed only when no other frame is drawn with it.
Result<std::vector<uint8_t>> EncodeAnimFrameLike(const FileImage& original, int32_t frame, const Picture& picture,
                                                 bool newPalette);

}  // namespace tarnwick
