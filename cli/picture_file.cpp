#include "cli/picture_file.h"

#include "core/bmp.h"
#include "core/display.h"
#include "core/png.h"

namespace tarnwick::cli {

std::optional<PictureFormat> ParsePictureFormat(const std::string& name) {
    if (name == "bmp") return PictureFormat::Bmp;
    if (name == "png") return PictureFormat::Png;
    return std::nullopt;
}

const char* PictureExtension(PictureFormat format) { return format == PictureFormat::Png ? ".png" : ".bmp"; }

Status WritePicture(PictureFormat format, const std::string& path, const Picture& picture) {
    if (picture.empty()) return MakeError(ErrorCode::BadData, "no picture").InFile(path);
    if (format == PictureFormat::Png) return WritePng(path, picture);
    return WriteBmp(path, picture.width(), picture.height(),
                    [&](int32_t y, uint32_t* row) { PictureRowToBitmap(picture, y, row); });
}

PictureWriter WriterFor(PictureFormat format) {
    return {PictureExtension(format),
            [format](const std::string& path, const Picture& picture) { return WritePicture(format, path, picture); }};
}

}  // namespace tarnwick::cli
