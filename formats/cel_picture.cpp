#include "formats/cel_picture.h"

#include <algorithm>

#include "core/file_image.h"
#include "core/picdata.h"
#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"
#include "formats/imag.h"

namespace tarnwick {
namespace {

Result<FileImage> Image(const std::vector<uint8_t>& bytes) {
    FileImage image;
    if (!MakeFileImage(bytes.data(), static_cast<int64_t>(bytes.size()), image))
        return MakeError(ErrorCode::TooLarge, "the picture's data is too large");
    return image;
}

Result<Picture> TakePicdata() {
    Result<Picture> picture = Picture::Allocate(picdata.width, picdata.height, PixelOrder::RedLow);
    if (picture) std::copy_n(picdata.pixels.get(), picture->pixelCount(), picture->pixels());
    return picture;
}

}  // namespace

Result<Picture> PictureOfCel(const std::vector<uint8_t>& cel) {
    Result<FileImage> image = Image(cel);
    if (!image) return std::move(image).error();
    FreeCel();
    if (const int result = LoadCelImage(*image); result != 0)
        return MakeError(ErrorCode::BadData, "the frame's cel cannot be read", result);
    if (bpptable[celinfo.ccb[kCcbPre0] & kPre0DepthMask] == -1)
        return MakeError(ErrorCode::Unsupported, "the frame's depth is not decoded");
    if (const int result = DecodeCel(); result != 0)
        return MakeError(ErrorCode::BadData, "the frame's cel cannot be decoded", result);
    return TakePicdata();
}

Result<Picture> PictureOfImag(const std::vector<uint8_t>& imag) {
    Result<FileImage> image = Image(imag);
    if (!image) return std::move(image).error();
    if (const int result = LoadImagImage(*image); result != 0)
        return MakeError(ErrorCode::BadData, "the picture cannot be read", result);
    return TakePicdata();
}

}  // namespace tarnwick
