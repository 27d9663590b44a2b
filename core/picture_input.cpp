#include "core/picture_input.h"

#include "core/bmp.h"
#include "core/file_image.h"
#include "core/png.h"

namespace tarnwick {

Result<Picture> DecodePictureInput(const uint8_t* data, std::size_t size) {
    if (IsPng(data, size)) return DecodePng(data, size, kPictureInputPixelLimit);
    if (IsBmp(data, size)) return DecodeBmp(data, size, kPictureInputPixelLimit);
    return MakeError(ErrorCode::NotThisKind, "neither a PNG nor a BMP file");
}

Result<Picture> ReadPictureInput(const std::string& path) {
    Result<FileImage> image = ReadFileImage(path);
    if (!image) return std::move(image).error();
    Result<Picture> picture = DecodePictureInput(image->bytes.get(), static_cast<std::size_t>(image->size));
    if (!picture) return std::move(picture).error().InFile(path);
    return picture;
}

}  // namespace tarnwick
