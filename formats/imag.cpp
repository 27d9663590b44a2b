#include "formats/imag.h"

#include "core/bytes.h"
#include "formats/pixel_loops.h"

namespace tarnwick {
namespace {

constexpr uint32_t kImagTag = MakeTag("IMAG");
constexpr uint32_t kPdatTag = MakeTag("PDAT");
constexpr uint32_t kBannerTag = MakeTag("\x01" "APP");
constexpr uint32_t kScreenTag = MakeTag("SCRN");
constexpr int64_t kBannerPixelsAt = 24;
constexpr int64_t kBannerMinimumSize = 84;  // bytes a banner file holds besides its pixels

// A colour whose bytes lie past the image and its slack (the last row of an odd-height
// picture may) is taken as 0.
uint16_t ColorAt(const FileImage& image, int64_t at) {
    return at + 2 <= image.size + kFileImageSlack ? ReadBE16(image.bytes.get() + at) : 0;
}

// Band b holds rows 2b and 2b + 1: word x carries pixel x of the upper row in its first
// half and of the lower row in its second.
template <class Runs>
void DecodeBands(const FileImage& image, int64_t pixelsAt, Picture& picture) {
    const int32_t width = picture.width(), height = picture.height();
    const int64_t bandBytes = 4 * int64_t{width};
    for (int32_t band = 0; band < (height + 1) / 2; ++band) {
        const int64_t at = pixelsAt + band * bandBytes;
        uint32_t* upper = picture.row(2 * band);
        uint32_t* lower = upper + width;
        const bool hasLower = 2 * band + 1 < height;
        if (hasLower && at + bandBytes <= image.size + kFileImageSlack) {
            Runs::Rgb555Pairs(image.bytes.get() + at, width, upper, lower);
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            upper[x] = Rgb555To888(ColorAt(image, at + 4 * x));
            if (hasLower) lower[x] = Rgb555To888(ColorAt(image, at + 4 * x + 2));
        }
    }
}

// Where a layout's pixels stand and how many bytes its length test counts.
struct Layout {
    ImagKind kind;
    int32_t width;
    int32_t height;
    int64_t pixelsAt;
    int64_t bytesForPixels;
};

Error Refuse(ErrorCode code, int legacyCode, std::string cause, int64_t offset = -1) {
    return MakeError(code, std::move(cause), legacyCode).AtOffset(offset);
}

Result<Layout> FindLayout(const FileImage& image) {
    const uint8_t* b = image.bytes.get();
    if (IsBannerScreen(image))
        return Layout{ImagKind::Banner, ReadBE16(b + 14), ReadBE16(b + 12), kBannerPixelsAt,
                      image.size - kBannerMinimumSize};
    if (!b || LoadWord(b, 0) != kImagTag) return Refuse(ErrorCode::NotThisKind, 3, "not an IMAG file");
    const int32_t k = FindChunk(b, image.size, kPdatTag);
    if (k == -1) return Refuse(ErrorCode::BadData, 3, "no pixel data chunk");
    // Counted from the tag: the pixels may run up to 8 bytes into the slack.
    return Layout{ImagKind::Imag, ReadBE32(b + 8), ReadBE32(b + 12), 4 * int64_t{k} + 8, image.size - 4 * int64_t{k}};
}

}  // namespace

bool IsBannerScreen(const FileImage& image) {
    return image.bytes && LoadWord(image.bytes.get(), 0) == kBannerTag && LoadWord(image.bytes.get(), 4) == kScreenTag;
}

Result<ImagPicture> ReadImagFile(const std::string& path) {
    Result<FileImage> image = ReadFileImage(path);
    if (!image) return std::move(image).error();
    Result<ImagPicture> imag = ReadImag(*image);
    if (!imag) return std::move(imag).error().InFile(path);
    return imag;
}

Result<ImagPicture> ReadImag(const FileImage& image) {
    const Result<Layout> layout = FindLayout(image);
    if (!layout) return layout.error();
    const int64_t count = int64_t{layout->width} * layout->height;
    if (layout->width <= 0 || layout->height <= 0) return Refuse(ErrorCode::BadData, 4, "the picture has no pixels");
    if (count > kImagPixelLimit) return Refuse(ErrorCode::TooLarge, 4, "the picture has over 16,777,216 pixels");
    if (layout->bytesForPixels < 2 * count)
        return Refuse(ErrorCode::BadData, 4, "the pixels reach past the end of the file", layout->pixelsAt);
    Result<Picture> picture = Picture::Allocate(layout->width, layout->height, PixelOrder::RedLow);
    if (!picture) {
        Error error = std::move(picture).error();
        error.legacyCode = 4;
        return error;
    }
    WithPixelRuns([&](auto runs) { DecodeBands<decltype(runs)>(image, layout->pixelsAt, *picture); });
    return ImagPicture{layout->kind, std::move(picture).value()};
}

}  // namespace tarnwick
