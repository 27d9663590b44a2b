#pragma once
// IMAG pictures and banner screens of 16-bit colours, two rows to a word: new ones, and an
// existing one with its pixels changed.

#include <cstdint>
#include <vector>

#include "core/error.h"
#include "core/file_image.h"
#include "core/picture.h"
#include "formats/imag.h"

namespace tarnwick {

// A new file of `kind`. Colours keep their top five bits a part; transparent pixels
// become black, as these pictures have no transparency.
Result<std::vector<uint8_t>> EncodeImag(const Picture& picture, ImagKind kind);

// `original` with the pixels of `picture`; every other byte is kept. Refused when the
// sizes differ, and for the kinds drawn through colour tables (a VDL chunk, 24-bit).
Result<std::vector<uint8_t>> EncodeImagLike(const FileImage& original, const Picture& picture);

}  // namespace tarnwick
