#include "formats/imag.h"

#include <algorithm>
#include <optional>

#include "core/bytes.h"
#include "formats/pixel_loops.h"
#include "formats/vdl.h"

namespace tarnwick {
namespace {

constexpr uint32_t kImagTag = MakeTag("IMAG");
constexpr uint32_t kPdatTag = MakeTag("PDAT");
constexpr uint32_t kVdlTag = MakeTag("VDL ");
constexpr int64_t kImagDepthAt = 20;  // bits per pixel, one byte
constexpr uint8_t kDeepColourDepth = 32;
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

// The same bands through the colour tables of each line.
void DecodeBandsThroughTables(const FileImage& image, int64_t pixelsAt, const VdlTables& tables, Picture& picture) {
    const int32_t width = picture.width(), height = picture.height();
    const int64_t bandBytes = 4 * int64_t{width};
    const uint8_t zero[2] = {};
    for (int32_t y = 0; y < height; y += 2) {
        const int64_t at = pixelsAt + y / 2 * bandBytes;
        if (y + 1 < height && at + bandBytes <= image.size + kFileImageSlack) {
            MapBandThroughTables(tables.ForLine(y), tables.ForLine(y + 1), image.bytes.get() + at, width,
                                 picture.row(y), picture.row(y + 1));
            continue;
        }
        // An odd height's last row, or values past the image and its slack, which are 0.
        for (int32_t row = y; row < std::min(y + 2, height); ++row) {
            const int64_t rowAt = at + (row - y) * 2;
            const int32_t fit = static_cast<int32_t>(std::clamp<int64_t>((image.size + kFileImageSlack - rowAt) / 4, 0, width));
            MapThroughTable(tables.ForLine(row), image.bytes.get() + rowAt, fit, 4, picture.row(row));
            for (int32_t x = fit; x < width; ++x) MapThroughTable(tables.ForLine(row), zero, 1, 2, picture.row(row) + x);
        }
    }
}

// The "VDL " chunk among the file's chunks, walked from the start; nothing when absent,
// broken, or when the walk meets a chunk that does not fit.
std::optional<VdlTables> FindColourTables(const FileImage& image, int32_t lines) {
    const uint8_t* b = image.bytes.get();
    for (int64_t at = 0; at <= image.size - 8;) {
        const int64_t size = static_cast<uint32_t>(ReadBE32(b + at + 4));
        if (size < 8 || size > image.size - at) return std::nullopt;
        if (LoadWord(b, static_cast<std::size_t>(at)) == kVdlTag) {
            Result<VdlTables> tables = ParseVdl(b + at + 8, static_cast<std::size_t>(size - 8), lines);
            if (!tables) return std::nullopt;
            return std::move(tables).value();
        }
        at += (size + 3) / 4 * 4;
    }
    return std::nullopt;
}

// Where a layout's pixels stand and how many bytes its length test counts.
struct Layout {
    ImagKind kind;
    int32_t width;
    int32_t height;
    int64_t pixelsAt;
    int64_t bytesForPixels;
    bool deepColour = false;  // 32 bits per pixel, one word a pixel, rows one after the other
};

Error Refuse(ErrorCode code, std::string cause, int64_t offset = -1) {
    return MakeError(code, std::move(cause)).AtOffset(offset);
}

Result<Layout> FindLayout(const FileImage& image) {
    const uint8_t* b = image.bytes.get();
    if (IsBannerScreen(image))
        return Layout{ImagKind::Banner, ReadBE16(b + 14), ReadBE16(b + 12), kBannerPixelsAt,
                      image.size - kBannerMinimumSize};
    if (!b || LoadWord(b, 0) != kImagTag) return Refuse(ErrorCode::NotThisKind, "not an IMAG file");
    const int32_t k = FindChunk(b, image.size, kPdatTag);
    if (k == -1) return Refuse(ErrorCode::BadData, "no pixel data chunk");
    // Counted from the tag: the pixels may run up to 8 bytes into the slack.
    return Layout{ImagKind::Imag, ReadBE32(b + 8), ReadBE32(b + 12), 4 * int64_t{k} + 8, image.size - 4 * int64_t{k},
                  b[kImagDepthAt] == kDeepColourDepth};
}

}  // namespace

bool IsBannerScreen(const FileImage& image) {
    return image.bytes && LoadWord(image.bytes.get(), 0) == kBannerTag && LoadWord(image.bytes.get(), 4) == kScreenTag;
}

Result<ImagPicture> ReadImagFile(const std::string& path) { return ReadFileWith(path, ReadImag); }

Result<ImagPicture> ReadImag(const FileImage& image) {
    const Result<Layout> layout = FindLayout(image);
    if (!layout) return layout.error();
    const int64_t count = int64_t{layout->width} * layout->height;
    if (layout->width <= 0 || layout->height <= 0) return Refuse(ErrorCode::BadData, "the picture has no pixels");
    if (count > kImagPixelLimit) return Refuse(ErrorCode::TooLarge, "the picture has over 16,777,216 pixels");
    if (layout->bytesForPixels < (layout->deepColour ? 4 : 2) * count)
        return Refuse(ErrorCode::BadData, "the pixels reach past the end of the file", layout->pixelsAt);
    Result<Picture> picture = Picture::Allocate(layout->width, layout->height, PixelOrder::RedLow);
    if (!picture) return std::move(picture).error();
    if (layout->deepColour) {
        MapDeepColour(image.bytes.get() + layout->pixelsAt, count, picture->pixels());
    } else if (const std::optional<VdlTables> tables =
                   layout->kind == ImagKind::Imag ? FindColourTables(image, layout->height) : std::nullopt) {
        DecodeBandsThroughTables(image, layout->pixelsAt, *tables, *picture);
    } else {
        WithPixelRuns([&](auto runs) { DecodeBands<decltype(runs)>(image, layout->pixelsAt, *picture); });
    }
    return ImagPicture{layout->kind, std::move(picture).value(), layout->deepColour ? 24 : 16};
}

}  // namespace tarnwick
