#include "cli/picture_file.h"

#include <png.h>

#include <memory>
#include <new>

#include "core/bmp.h"
#include "core/display.h"

namespace tarnwick::cli {
namespace {

bool WritePng(const std::string& path, int32_t width, int32_t height, const uint32_t* words) {
    if (width <= 0 || height <= 0) return false;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    bool opaque = true;
    for (std::size_t i = 0; i < count && opaque; ++i) opaque = (words[i] >> 24) == 0;
    const std::size_t channels = opaque ? 3 : 4;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[count * channels]);
    if (!bytes) return false;
    uint8_t* out = bytes.get();
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t w = words[i];
        *out++ = static_cast<uint8_t>(w >> 16);
        *out++ = static_cast<uint8_t>(w >> 8);
        *out++ = static_cast<uint8_t>(w);
        if (!opaque) *out++ = static_cast<uint8_t>(255 - (w >> 24));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, bytes.get(), 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}

}  // namespace

std::optional<PictureFormat> ParsePictureFormat(const std::string& name) {
    if (name == "bmp") return PictureFormat::Bmp;
    if (name == "png") return PictureFormat::Png;
    return std::nullopt;
}

const char* PictureExtension(PictureFormat format) { return format == PictureFormat::Png ? ".png" : ".bmp"; }

bool WritePicture(PictureFormat format, const std::string& path, const Picture& picture) {
    if (picture.empty()) return false;
    if (format == PictureFormat::Png)
        return WritePng(path, picture.width(), picture.height(), PictureToBitmap(picture).data());
    return WriteBmp(path, picture.width(), picture.height(),
                    [&](int32_t y, uint32_t* row) { PictureRowToBitmap(picture, y, row); });
}

}  // namespace tarnwick::cli
