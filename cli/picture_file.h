#pragma once
// The picture files the command line writes: BMP as the window saves it, or PNG.

#include <cstdint>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/picture.h"
#include "service/picture_writer.h"

namespace tarnwick::cli {

enum class PictureFormat { Bmp, Png };

// "bmp" or "png"; nothing for any other name.
std::optional<PictureFormat> ParsePictureFormat(const std::string& name);

// ".bmp" or ".png".
const char* PictureExtension(PictureFormat format);

// Writes `picture` as the window shows it (see PictureToBitmap). A PNG holds the
// same red, green and blue; it is RGB when every fourth byte is 0, and otherwise RGBA with
// alpha 255 minus the fourth byte, so undrawn CEL pixels (0xFF) are transparent.
// Creates or replaces `path`, whole or not at all.
Status WritePicture(PictureFormat format, const std::string& path, const Picture& picture);

// WritePicture of `format`, for the services.
PictureWriter WriterFor(PictureFormat format);

}  // namespace tarnwick::cli
