/*
 * Builds the BMP and PNG forms of a writer from functions that capture nothing, so a caller can
 * write a picture without knowing its format. Both refuse an empty picture before the encoder is
 * called, leaving a file already at that path as it was.
 */
#include "service/picture_writer.h"

#include "core/bmp.h"
#include "core/display.h"
#include "core/png.h"

namespace tarnwick {
namespace {

Status RefuseEmpty(const std::string& path) { return MakeError(ErrorCode::BadData, "no picture").InFile(path); }

}  // namespace

PictureWriter BmpPictureWriter() {
    return {".bmp",
            [](const std::string& path, const Picture& picture) {
                if (picture.empty()) return RefuseEmpty(path);
                return WriteBmp(path, Naming::FromInput, picture.width(), picture.height(),
                                [&](int32_t y, uint32_t* row) { PictureRowToBitmap(picture, y, row); });
            },
            [](int32_t width, int32_t height) {
                // Worked in 64 bits: 40000 x 40000 gives 6,400,000,000 bytes plus the header.
                return kBmpHeaderSize + 4 * uint64_t(static_cast<uint32_t>(width)) * static_cast<uint32_t>(height);
            }};
}

PictureWriter PngPictureWriter() {
    return {".png",
            [](const std::string& path, const Picture& picture) {
                if (picture.empty()) return RefuseEmpty(path);
                return WritePng(path, Naming::FromInput, picture);
            },
            {}};
}

}  // namespace tarnwick
