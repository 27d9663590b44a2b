#pragma once
// The line `info` gives of a disc image, which `export` records too.

#include <string>

#include "core/error.h"
#include "disc/disc_image.h"

namespace tarnwick::cli {

// The image's facts, from a walk of its folders; no file data is read. Warnings of the
// walk go to stderr; an image that cannot be walked is an error.
Result<std::string> DescribeDisc(DiscImage& image);

}  // namespace tarnwick::cli
