#pragma once
// Whole CEL files: new ones, and an existing one with its pixels changed and everything
// else kept.

#include <cstdint>
#include <span>
#include <vector>

#include "core/error.h"
#include "core/file_image.h"
#include "core/picture.h"
#include "formats/cel_encoder.h"

namespace tarnwick {

// A new CEL file: control block (preamble words in it), then a palette of the picture's
// colours when coded, then the pixel data.
Result<std::vector<uint8_t>> EncodeCel(const Picture& picture, const CelForm& form);

// The chunks of a new cel: the control block's body and, when coded, the palette's.
std::vector<uint8_t> CcbBody(const CelForm& form, int32_t width, int32_t height);
std::vector<uint8_t> PlutBody(std::span<const uint16_t> palette, const CelForm& form);

// `original`, a CEL file, with the pixel data of `picture` in the original's form: every
// chunk, the control block, the preamble words and the palette are kept, and only the
// pixel data and the sizes that follow from it change. With `newPalette` a coded cel's
// palette is made of the picture's colours instead. Refused when the sizes differ, a
// colour is in no palette entry, or the pixels do not fit the form.
Result<std::vector<uint8_t>> EncodeCelLike(const FileImage& original, const Picture& picture, bool newPalette);

// The pixel-data chunk's body for `picture` drawn with `cel`: the preamble words the cel
// keeps there, then the pixels. `palette` replaces the cel's own when not empty.
Result<std::vector<uint8_t>> PdatBodyLike(const CelFile& cel, const Picture& picture,
                                          std::span<const uint16_t> palette);

// Refused when `picture` is not the size of `cel`.
Status CheckSameSize(const Picture& picture, int32_t width, int32_t height);

}  // namespace tarnwick
