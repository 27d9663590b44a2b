#pragma once
// Writing one picture as a file of the caller's format.

#include <cstdint>
#include <functional>
#include <string>

#include "core/error.h"
#include "core/picture.h"

namespace tarnwick {

// Writes a picture whole or not at all. The library knows BMP only; other formats come
// from the face that links their library.
struct PictureWriter {
    std::string extension;  // ".bmp", ".png", ...
    std::function<Status(const std::string& path, const Picture& picture)> write;
    // The size of a picture's file where it is known before the picture is encoded (BMP);
    // empty for formats that compress.
    std::function<uint64_t(int32_t width, int32_t height)> fileBytes;
};

}  // namespace tarnwick
