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
    PictureWriter writer{PictureExtension(format),
                         [format](const std::string& path, const Picture& picture) {
                             return WritePicture(format, path, picture);
                         },
                         {}};
    if (format == PictureFormat::Bmp)
        writer.fileBytes = [](int32_t width, int32_t height) {
            return kBmpHeaderSize + 4 * uint64_t(static_cast<uint32_t>(width)) * static_cast<uint32_t>(height);
        };
    return writer;
}

}  // namespace tarnwick::cli
