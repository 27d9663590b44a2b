/*
 * Checks the reading of IMAG files and of banner screens, both of which store two picture rows in
 * each 32-bit word, along with the causes given for refusals. Small files are built in memory,
 * read through LoadBytes or LoadImag, and reduced to a string that is either "read" or the cause.
 * The picture itself is left in a shared variable from which Pixel takes its values, so a test has
 * to read successfully before it looks at pixels, and each further read replaces what the earlier
 * one left.
 */
#include "formats/imag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cel_builder.h"
#include "core/bytes.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::AppendBE32;
using testing::AppendTag;

// "IMAG" chunk of 24 bytes, then "PDAT" at offset 24 followed by `pixels`.
std::vector<uint8_t> Imag(int32_t width, int32_t height, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    AppendTag(out, "IMAG");
    AppendBE32(out, 24);
    AppendBE32(out, static_cast<uint32_t>(width));
    AppendBE32(out, static_cast<uint32_t>(height));
    AppendBE32(out, 16);  // depth, never read
    AppendBE32(out, 0);
    AppendTag(out, "PDAT");
    // The size counts the chunk's own 8-byte header, so 4 pixel bytes give 12. Pixels start at
    // offset 32 of the file.
    AppendBE32(out, static_cast<uint32_t>(8 + pixels.size()));
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// The header stores the height before the width, both high byte first, the reverse of the order of
// the parameters. Bytes 16 to 23 stay zero and the pixels start at 24.
std::vector<uint8_t> Banner(uint16_t width, uint16_t height, std::vector<uint8_t> pixels) {
    // Sized in one step: GCC 12 at -O3 warns wrongly (-Warray-bounds) on a resize that grows
    // a vector made from a list.
    std::vector<uint8_t> out(24 + pixels.size(), 0);
    const uint8_t head[16] = {0x01, 'A', 'P', 'P', 'S', 'C', 'R', 'N', 0, 0, 0, 0,
                              static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                              static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width)};
    std::copy(std::begin(head), std::end(head), out.begin());
    std::copy(pixels.begin(), pixels.end(), out.begin() + 24);
    return out;
}

// The picture the last read gave; empty after a refusal.
ImagPicture last;
constexpr const char* kRead = "read";

// "read", or the refusal's cause.
std::string Keep(Result<ImagPicture> imag) {
    // Cleared before the outcome is known, so that a refusal cannot leave the previous picture
    // behind for Pixel to read.
    last = ImagPicture{};
    if (!imag) return imag.error().cause;
    last = std::move(imag).value();
    return kRead;
}

std::string LoadBytes(const std::vector<uint8_t>& bytes) {
    Result<FileImage> image = MakeFileImage(bytes.data(), static_cast<int64_t>(bytes.size()));
    // A text of its own, so that failing to make the image is not mistaken for a refusal by the
    // reader.
    if (!image) return "no file image";
    return Keep(ReadImag(*image));
}

std::string LoadImag(const std::string& path) { return Keep(ReadImagFile(path)); }

// Does no range check: x and y must lie inside the picture in `last`, which is empty after a
// refusal.
uint32_t Pixel(int32_t x, int32_t y) { return last.picture.row(y)[x]; }

TEST(Imag, TwoRowsShareEachWord) {
    // The first two bytes of the word are the upper row's pixel and the last two the lower row's.
    ASSERT_EQ(LoadBytes(Imag(1, 2, {0xAA, 0xBB, 0xCC, 0xDD})), kRead);
    EXPECT_EQ(Pixel(0, 0), Rgb555To888(0xAABB));
    EXPECT_EQ(Pixel(0, 1), Rgb555To888(0xCCDD));

    // The first word holds column 0, 0x001F above 0x7C00, and the second column 1. In the result
    // red is the lowest byte and blue the third, and a full 5-bit part of 31 becomes 31 x 8 =
    // 0xF8.
    ASSERT_EQ(LoadBytes(Imag(2, 2, {0x00, 0x1F, 0x7C, 0x00, 0x03, 0xE0, 0x7F, 0xFF})), kRead);
    EXPECT_EQ(Pixel(0, 0), 0x00F80000u);  // blue
    EXPECT_EQ(Pixel(1, 0), 0x0000F800u);  // green
    EXPECT_EQ(Pixel(0, 1), 0x000000F8u);  // red
    EXPECT_EQ(Pixel(1, 1), 0x00F8F8F8u);  // white
}

TEST(Imag, LengthTestCountsFromTheTag) {
    // 320 x 240 with "PDAT" at 24 needs 153,600 bytes from the tag: a file of 153,624.
    std::vector<uint8_t> b = Imag(320, 240, std::vector<uint8_t>(153'600 - 8, 0x42));
    ASSERT_EQ(b.size(), 153'624u);
    EXPECT_EQ(LoadBytes(b), kRead);
    // The test counts from the tag, so its 8 header bytes stand in for 8 bytes of pixels. The last
    // two words of the bottom row pair are therefore absent and columns 318 and 319 of rows 238
    // and 239 read as zero.
    EXPECT_EQ(Pixel(319, 239), 0u);  // from the zeroed slack
    EXPECT_EQ(Pixel(319, 237), Rgb555To888(0x4242));
    // One byte fewer, 153,623, is the first length to be refused.
    b.pop_back();
    EXPECT_EQ(LoadBytes(b), "the pixels reach past the end of the file");
    EXPECT_TRUE(last.picture.empty());
}

TEST(Imag, OddHeightTakesTheMissingHalfRowAsZero) {
    // 40 x 3 passes the length test with 232 pixel bytes; the last row's words run to
    // byte 320, past the file and its slack.
    ASSERT_EQ(LoadBytes(Imag(40, 3, std::vector<uint8_t>(232, 0x7F))), kRead);
    for (int32_t x = 0; x < 40; ++x) EXPECT_EQ(Pixel(x, 1), Rgb555To888(0x7F7F)) << x;
    // Row 2 starts at pixel byte 160 with 4 bytes a column. Column 17 lies at 228, inside the 232
    // bytes present; column 18 would start at 232 and so reads as zero.
    EXPECT_EQ(Pixel(17, 2), Rgb555To888(0x7F7F));
    EXPECT_EQ(Pixel(18, 2), 0u);
    EXPECT_EQ(Pixel(39, 2), 0u);
}

TEST(Imag, Refusals) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* cause;
    };
    std::vector<uint8_t> noPdat = Imag(1, 2, {1, 2, 3, 4});
    // Offset 24 is the first letter of "PDAT".
    noPdat[24] = 'X';
    std::vector<uint8_t> misaligned = {0, 0};
    const std::vector<uint8_t> shifted = Imag(1, 2, {1, 2, 3, 4});
    // Two bytes in front push an otherwise good file off offset 0, showing that the tag is not
    // searched for.
    misaligned.insert(misaligned.end(), shifted.begin(), shifted.end());
    std::vector<uint8_t> notScreen = Banner(1, 2, std::vector<uint8_t>(64, 0));
    // Damages the last letter of "APPSCRN", so the whole name has to match, not just its start.
    notScreen[7] = 'X';
    const Case cases[] = {
        {"empty file", {}, "not an IMAG file"},
        {"a CEL", {'C', 'C', 'B', ' ', 0, 0, 0, 80}, "not an IMAG file"},
        {"no PDAT", noPdat, "no pixel data chunk"},
        {"IMAG not at the start", misaligned, "not an IMAG file"},
        {"01 APP without SCRN", notScreen, "not an IMAG file"},
        {"width zero", Imag(0, 2, {1, 2, 3, 4}), "the picture has no pixels"},
        {"height negative", Imag(1, -2, {1, 2, 3, 4}), "the picture has no pixels"},
        {"sides whose product wraps", Imag(65536, 65536, {1, 2, 3, 4}), "the picture has over 16,777,216 pixels"},
    };
    // The 65536 x 65536 case has a product of 2^32, which would be 0 in 32 bits and pass for a
    // small picture.
    for (const Case& c : cases) EXPECT_EQ(LoadBytes(c.bytes), c.cause) << c.what;
}

TEST(Imag, PixelCountLimitIsInclusive) {
    // Enough bytes for one pixel more than the limit, so the second read is refused for its pixel
    // count and not for its length.
    std::vector<uint8_t> pixels(2 * (kImagPixelLimit + 1), 0);
    EXPECT_EQ(LoadBytes(Imag(4096, 4096, pixels)), kRead);
    EXPECT_EQ(LoadBytes(Imag(1, static_cast<int32_t>(kImagPixelLimit + 1), pixels)), "the picture has over 16,777,216 pixels");
}

TEST(Imag, BannerScreens) {
    // 2 x 2 banner: height at 12, width at 14, pixels at 24; the file must be 84 + 8 bytes.
    std::vector<uint8_t> b = Banner(2, 2, {0x00, 0x1F, 0x7C, 0x00, 0x03, 0xE0, 0x7F, 0xFF});
    // The eight pixel bytes keep their place at 24; the filler after them only brings the file up
    // to the required length.
    b.resize(92, 0xEE);
    Result<FileImage> image = MakeFileImage(b.data(), static_cast<int64_t>(b.size()));
    ASSERT_TRUE(image);
    EXPECT_TRUE(IsBannerScreen(*image));
    ASSERT_EQ(LoadBytes(b), kRead);
    EXPECT_EQ(last.kind, ImagKind::Banner);
    EXPECT_EQ(last.picture.width(), 2);
    EXPECT_EQ(last.picture.height(), 2);
    EXPECT_EQ(Pixel(1, 0), 0x0000F800u);
    EXPECT_EQ(Pixel(1, 1), 0x00F8F8F8u);
    b.pop_back();
    EXPECT_EQ(LoadBytes(b), "the pixels reach past the end of the file");
    EXPECT_EQ(LoadBytes(Banner(0, 2, std::vector<uint8_t>(64, 0))), "the picture has no pixels");

    // Starting one byte later drops the leading 0x01, so the name no longer stands where a banner
    // has it.
    image = MakeFileImage(b.data() + 1, 80);
    ASSERT_TRUE(image);
    EXPECT_FALSE(IsBannerScreen(*image));
}

TEST(Imag, FilesOnDisk) {
    testing::TempDir dir;
    // For a file that cannot be opened the cause is the system's own error text.
    EXPECT_EQ(LoadImag((dir.path() / "missing.img").string()), std::strerror(ENOENT));
    const std::string path = dir.Write("one.img", Imag(1, 2, {0xAA, 0xBB, 0xCC, 0xDD}));
    EXPECT_EQ(LoadImag(path), kRead);
    EXPECT_EQ(Pixel(0, 1), Rgb555To888(0xCCDD));
    // The file begins as a valid picture and is only extended, so its size alone is the ground for
    // refusal.
    std::filesystem::resize_file(path, kFileImageLimit + 1);
    EXPECT_EQ(LoadImag(path), "the file is larger than 100,000,000 bytes");
}

TEST(Imag, SkySample) {
    const std::string path = testing::SamplePath("Sky.img");
    if (path.empty()) GTEST_SKIP() << "samples not present";
    ASSERT_EQ(LoadImag(path), kRead);
    EXPECT_EQ(last.kind, ImagKind::Imag);
    ASSERT_EQ(last.picture.width(), 320);
    ASSERT_EQ(last.picture.height(), 240);
    // Blue sky in the top-left corner, pale cloud at (75, 95), checked by eye.
    EXPECT_EQ(Pixel(0, 0), 0x00885028u);
    EXPECT_EQ(Pixel(75, 95), 0x00C0A080u);
    EXPECT_EQ(Pixel(319, 239), 0x00A87040u);
}

}  // namespace
}  // namespace tarnwick
