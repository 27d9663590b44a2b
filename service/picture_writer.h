#pragma once
// Writing one picture as a file of the caller's format.

#include <cstdint>
#include <functional>
#include <string>

#include "core/error.h"
#include "core/picture.h"

namespace tarnwick {

// Writes a picture whole or not at all. Its files are named from their inputs (a picture's
// file, a frame number), so whatever stands at a name is replaced, never written through.
struct PictureWriter {
    std::string extension;  // ".bmp", ".png", ...
    std::function<Status(const std::string& path, const Picture& picture)> write;
    // The size of a picture's file where it is known before the picture is encoded (BMP);
    // empty for formats that compress.
    std::function<uint64_t(int32_t width, int32_t height)> fileBytes;
};

// The picture as the window shows it (see PictureRowToBitmap): a 32-bit BMP of its words.
PictureWriter BmpPictureWriter();
// The same red, green and blue as a PNG: RGB when every fourth byte is 0, otherwise RGBA
// with alpha 255 minus the fourth byte, so undrawn CEL pixels (0xFF) are transparent.
PictureWriter PngPictureWriter();

}  // namespace tarnwick
