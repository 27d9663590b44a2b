#pragma once
// The picture files the command line writes: BMP as the window saves it, or PNG.

#include <optional>
#include <string>

#include "service/picture_writer.h"

namespace tarnwick::cli {

enum class PictureFormat { Bmp, Png };

// "bmp" or "png"; nothing for any other name.
std::optional<PictureFormat> ParsePictureFormat(const std::string& name);

// The writer of `format`, for the services.
PictureWriter WriterFor(PictureFormat format);

}  // namespace tarnwick::cli
