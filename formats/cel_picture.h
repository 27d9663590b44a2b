#pragma once
// A CEL or IMAG file held in memory, decoded into a Picture of its own: the frames of
// animations and slide shows are such files.

#include <cstdint>
#include <vector>

#include "core/file_image.h"
#include "core/picture.h"

namespace tarnwick {

Result<Picture> PictureOfCel(const FileImage& cel);
Result<Picture> PictureOfCel(const std::vector<uint8_t>& cel);
Result<Picture> PictureOfImag(const std::vector<uint8_t>& imag);

}  // namespace tarnwick
