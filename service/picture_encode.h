#pragma once
// Pictures written as 3DO files: in the form of an original file, or new ones of a kind
// the caller names.

#include <cstdint>
#include <span>
#include <vector>

#include "core/error.h"
#include "core/file_image.h"
#include "core/picture.h"
#include "formats/cel_encoder.h"

namespace tarnwick {

enum class EncodeKind { Cel, Imag, Banner, Anim };

struct NewFileForm {
    EncodeKind kind = EncodeKind::Cel;
    CelForm cel;                 // for CEL and ANIM
    int32_t frameSixtieths = 12;  // for ANIM
};

// `picture` in the form of `original`, tried as the loader tries a file: an ANIM (whose
// frame `frame` it replaces), a CEL, an IMAG or banner screen. `frame` is for animations
// only; `newPalette` makes a coded picture's palette of its own colours.
Result<std::vector<uint8_t>> EncodeLike(const FileImage& original, const Picture& picture, int32_t frame,
                                        bool newPalette);

// A new file of `form` from `pictures`: one for a CEL, IMAG or banner, the frames of an
// ANIM (see EncodeAnim for how they are read).
Result<std::vector<uint8_t>> EncodeNew(const PictureReader& pictures, const NewFileForm& form);

}  // namespace tarnwick
