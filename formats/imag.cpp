#include "formats/imag.h"

#include "core/bytes.h"
#include "core/picdata.h"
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
    if (IsBannerScreen(image)) {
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
    } else {
        return 3;
    }
    const int64_t count = int64_t{picdata.width} * picdata.height;
    if (picdata.width <= 0 || picdata.height <= 0 || count > kImagPixelLimit || bytesForPixels < 2 * count) return 4;
    if (!AllocatePicturePixels()) return 4;
    WithPixelRuns([&](auto runs) { DecodeBands<decltype(runs)>(image, pixelsAt); });
    return 0;
}

}  // namespace tarnwick
