// Pictures taken in: the PNG and BMP files Tarnwick writes read back, and damaged ones.

#include "core/picture_input.h"

#include <gtest/gtest.h>

#include "core/bmp.h"
#include "core/display.h"
#include "core/png.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

// Six words in two rows, with differing red and blue so that an exchange of the two would show.
// The flag sets the top byte of the third pixel, the only one that can be nonzero here.
Picture Sample(bool withUndrawn) {
    Picture picture = Picture::Allocate(3, 2, PixelOrder::RedLow).value();
    const uint32_t words[] = {0x00F80000, 0x0007F801, withUndrawn ? 0xFF000000 : 0x00000000, 0x00123456, 0x00FFFFFF, 0x00000080};
    std::copy(std::begin(words), std::end(words), picture.pixels());
    return picture;
}

// The sizes are asserted first, because the loop takes its count from a and would otherwise read
// past the end of a smaller b.
void ExpectSame(const Picture& a, const Picture& b) {
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    for (int64_t i = 0; i < a.pixelCount(); ++i) EXPECT_EQ(a.pixels()[i], b.pixels()[i]) << i;
}

TEST(PictureInput, ReadsBackWhatTarnwickWrites) {
    testing::TempDir dir;
    for (const bool undrawn : {false, true}) {
        const Picture picture = Sample(undrawn);
        const std::string png = (dir.path() / "p.png").string();
        ASSERT_TRUE(WritePng(png, Naming::ByUser, picture));
        Result<Picture> fromPng = ReadPictureInput(png);
        ASSERT_TRUE(fromPng) << fromPng.error().Message();
        ExpectSame(*fromPng, picture);

        const std::string bmp = (dir.path() / "p.bmp").string();
        // The bitmap holds red and blue exchanged, 0x00F80000 as 0x000000F8, so reading it back
        // has to undo that for the words to match.
        ASSERT_TRUE(WriteBmp(bmp, Naming::ByUser, picture.width(), picture.height(), PictureToBitmap(picture).data()));
        Result<Picture> fromBmp = ReadPictureInput(bmp);
        ASSERT_TRUE(fromBmp) << fromBmp.error().Message();
        ExpectSame(*fromBmp, picture);
    }
}

TEST(PictureInput, DamagedAndOtherFilesAreRefused) {
    testing::TempDir dir;
    const std::string png = (dir.path() / "p.png").string();
    ASSERT_TRUE(WritePng(png, Naming::ByUser, Sample(true)));
    std::vector<uint8_t> bytes = testing::ReadAll(png);
    // The closing IEND chunk of a PNG takes 12 bytes, so cutting 20 also removes the last 8 of the
    // chunk before it.
    bytes.resize(bytes.size() - 20);
    EXPECT_EQ(DecodePictureInput(bytes.data(), bytes.size()).error().code, ErrorCode::BadData);

    std::vector<uint8_t> bmp = EncodeBmp(1, 1, std::vector<uint32_t>{0}.data());
    bmp[28] = 24;  // 24 bits a pixel: not a file Tarnwick writes
    EXPECT_EQ(DecodePictureInput(bmp.data(), bmp.size()).error().code, ErrorCode::Unsupported);
    // Restores the depth, so that the next refusal comes from the width alone.
    bmp[28] = 32;
    bmp[18] = 0xFF;  // 255 x 1 pixels claimed, 1 there
    EXPECT_EQ(DecodePictureInput(bmp.data(), bmp.size()).error().code, ErrorCode::BadData);
    // Width and height are little-endian at offsets 18 and 22. A 0x10 in the third byte of each
    // makes 0x00100000, and at 4 bytes a pixel the whole would take 4 TiB.
    bmp[18] = 0;
    bmp[20] = 0x10;  // 1,048,576 x 1,048,576 refused before anything is allocated
    bmp[22] = 0;
    bmp[24] = 0x10;
    EXPECT_EQ(DecodePictureInput(bmp.data(), bmp.size()).error().code, ErrorCode::TooLarge);

    const uint8_t text[] = "CCB not a picture";
    EXPECT_EQ(DecodePictureInput(text, sizeof text).error().code, ErrorCode::NotThisKind);
}

}  // namespace
}  // namespace tarnwick
