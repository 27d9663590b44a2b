/*
 * Picks the PNG or BMP reader by the data's first bytes and hands it the shared pixel limit, for
 * whole pictures and for sizes alone. The path versions load the file and pass its bytes to the
 * in-memory ones through ReadWith.
 */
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

Result<PictureSize> PictureInputSize(const uint8_t* data, std::size_t size) {
    if (IsPng(data, size)) return PngSize(data, size, kPictureInputPixelLimit);
    if (IsBmp(data, size)) return BmpSize(data, size, kPictureInputPixelLimit);
    return MakeError(ErrorCode::NotThisKind, "neither a PNG nor a BMP file");
}

namespace {

// T is deduced from the function passed, so one body serves pictures and sizes.
template <typename T>
Result<T> ReadWith(const std::string& path, Result<T> (*read)(const uint8_t*, std::size_t)) {
    Result<FileImage> image = ReadFileImage(path);
    if (!image) return std::move(image).error();
    Result<T> value = read(image->bytes.get(), static_cast<std::size_t>(image->size));
    // The in-memory readers get bytes without a name, so the path is added to their errors here.
    if (!value) return std::move(value).error().InFile(path);
    return value;
}

}  // namespace

Result<Picture> ReadPictureInput(const std::string& path) { return ReadWith(path, DecodePictureInput); }

Result<PictureSize> ReadPictureInputSize(const std::string& path) { return ReadWith(path, PictureInputSize); }

}  // namespace tarnwick
