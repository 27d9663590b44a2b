#include "formats/imag.h"

#include <algorithm>
#include <optional>

#include "core/bytes.h"
#include "core/picdata.h"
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
void DecodeBands(const FileImage& image, int64_t pixelsAt) {
    const int32_t width = picdata.width, height = picdata.height;
    const int64_t bandBytes = 4 * int64_t{width};
    for (int32_t band = 0; band < (height + 1) / 2; ++band) {
        const int64_t at = pixelsAt + band * bandBytes;
        uint32_t* upper = picdata.pixels.get() + 2 * static_cast<std::size_t>(band) * static_cast<std::size_t>(width);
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
void DecodeBandsThroughTables(const FileImage& image, int64_t pixelsAt, const VdlTables& tables) {
    const int32_t width = picdata.width, height = picdata.height;
    for (int32_t y = 0; y < height; ++y) {
        const int64_t at = pixelsAt + (y / 2) * 4 * int64_t{width} + (y & 1) * 2;
        uint32_t* row = picdata.pixels.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        // Values past the image and its slack (an odd height's last row may reach there) are 0.
        const int32_t fit = static_cast<int32_t>(std::clamp<int64_t>((image.size + kFileImageSlack - at) / 4, 0, width));
        MapThroughTable(tables.ForLine(y), image.bytes.get() + at, fit, 4, row);
        const uint8_t zero[2] = {};
        for (int32_t x = fit; x < width; ++x) MapThroughTable(tables.ForLine(y), zero, 1, 2, row + x);
    }
}

// One 32-bit word per pixel, rows one after the other.
void DecodeDeepColour(const FileImage& image, int64_t pixelsAt) {
    MapDeepColour(image.bytes.get() + pixelsAt, int64_t{picdata.width} * picdata.height, picdata.pixels.get());
}

// The "VDL " chunk among the file's chunks, walked from the start; nothing when absent or
// when the walk meets a chunk that does not fit.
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

}  // namespace

bool IsBannerScreen(const FileImage& image) {
    return image.bytes && LoadWord(image.bytes.get(), 0) == kBannerTag && LoadWord(image.bytes.get(), 4) == kScreenTag;
}

int LoadImag(const std::string& path) {
    FileImage image;
    if (const int result = ReadFileImage(path, image); result != 0) return result;
    return LoadImagImage(image);
}

int LoadImagImage(const FileImage& image) {
    const uint8_t* b = image.bytes.get();
    if (!b) return 3;
    int64_t pixelsAt = 0;
    int64_t bytesForPixels = 0;  // what the length test counts
    bool deepColour = false;     // 32 bits per pixel
    const bool isImag = !IsBannerScreen(image);
    if (!isImag) {
        picdata.height = ReadBE16(b + 12);
        picdata.width = ReadBE16(b + 14);
        pixelsAt = kBannerPixelsAt;
        bytesForPixels = image.size - kBannerMinimumSize;
    } else if (LoadWord(b, 0) == kImagTag) {
        picdata.width = ReadBE32(b + 8);
        picdata.height = ReadBE32(b + 12);
        const int32_t k = FindChunk(b, image.size, kPdatTag);
        if (k == -1) return 3;
        pixelsAt = 4 * int64_t{k} + 8;
        // Counted from the tag: the pixels may run up to 8 bytes into the slack.
        bytesForPixels = image.size - 4 * int64_t{k};
        deepColour = b[kImagDepthAt] == kDeepColourDepth;
    } else {
        return 3;
    }
    const int64_t count = int64_t{picdata.width} * picdata.height;
    if (picdata.width <= 0 || picdata.height <= 0 || count > kImagPixelLimit ||
        bytesForPixels < (deepColour ? 4 : 2) * count)
        return 4;
    if (!AllocatePicturePixels()) return 4;
    if (deepColour) {
        DecodeDeepColour(image, pixelsAt);
    } else if (const std::optional<VdlTables> tables = isImag ? FindColourTables(image, picdata.height) : std::nullopt) {
        DecodeBandsThroughTables(image, pixelsAt, *tables);
    } else {
        WithPixelRuns([&](auto runs) { DecodeBands<decltype(runs)>(image, pixelsAt); });
    }
    return 0;
}

}  // namespace tarnwick
