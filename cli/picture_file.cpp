/*
 * Turns a format name into a PictureFormat and that into its writer; names match in lower case
 * only, so "PNG" gives nothing.
 */
#include "cli/picture_file.h"

namespace tarnwick::cli {

std::optional<PictureFormat> ParsePictureFormat(const std::string& name) {
    if (name == "bmp") return PictureFormat::Bmp;
    if (name == "png") return PictureFormat::Png;
    return std::nullopt;
}

PictureWriter WriterFor(PictureFormat format) {
    return format == PictureFormat::Png ? PngPictureWriter() : BmpPictureWriter();
}

}  // namespace tarnwick::cli
