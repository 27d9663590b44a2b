/*
 * Reads CEL and IMAG files into pictures. Input given as bytes is first made into a FileImage, and
 * the first step to fail ends the work with its own error.
 */
#include "formats/cel_picture.h"

#include "core/file_image.h"
#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"
#include "formats/imag.h"

namespace tarnwick {

Result<Picture> PictureOfCel(const FileImage& cel) {
    Result<CelFile> file = ReadCel(cel);
    if (!file) return std::move(file).error();
    return DecodeCel(*file);
}

Result<Picture> PictureOfCel(const std::vector<uint8_t>& cel) {
    Result<FileImage> image = MakeFileImage(cel.data(), static_cast<int64_t>(cel.size()));
    if (!image) return std::move(image).error();
    return PictureOfCel(*image);
}

Result<Picture> PictureOfImag(const std::vector<uint8_t>& imag) {
    Result<FileImage> image = MakeFileImage(imag.data(), static_cast<int64_t>(imag.size()));
    if (!image) return std::move(image).error();
    Result<ImagPicture> picture = ReadImag(*image);
    if (!picture) return std::move(picture).error();
    // Moved out because the local result is about to go, which spares a copy of the pixels.
    return std::move(picture->picture);
}

}  // namespace tarnwick
