#include "core/display.h"

#include <gtest/gtest.h>


namespace tarnwick {
namespace {

TEST(Display, PictureWordsExchangeRedAndBlueAndKeepTheTopByte) {
    const uint32_t src[] = {0x000000F8, 0xFF000000, 0x12345678};
    uint32_t dst[3];
    PictureRowToBitmap(src, dst, 3, PixelOrder::RedLow);
    EXPECT_EQ(dst[0], 0x00F80000u);  // red in bits 0-7 lands in bits 16-23
    EXPECT_EQ(dst[1], 0xFF000000u);
    EXPECT_EQ(dst[2], 0x12785634u);
}

TEST(Display, StreamFramesPassUnchanged) {
    const uint32_t src[] = {0x00112233, 0xAB000000};
    uint32_t dst[2];
    PictureRowToBitmap(src, dst, 2, PixelOrder::RedHigh);
    EXPECT_EQ(dst[0], 0x00112233u);
    EXPECT_EQ(dst[1], 0xAB000000u);
}

TEST(Display, PictureToBitmapCoversEveryRow) {
    for (const PixelOrder order : {PixelOrder::RedLow, PixelOrder::RedHigh}) {
        Result<Picture> picture = Picture::Allocate(2, 2, order);
        ASSERT_TRUE(picture);
        for (uint32_t i = 0; i < 4; ++i) picture->pixels()[i] = i + 1;
        EXPECT_EQ(PictureToBitmap(*picture), order == PixelOrder::RedLow
                                                 ? (std::vector<uint32_t>{0x10000, 0x20000, 0x30000, 0x40000})
                                                 : (std::vector<uint32_t>{1, 2, 3, 4}));
    }
    EXPECT_TRUE(PictureToBitmap(Picture{}).empty());
}

}  // namespace
}  // namespace tarnwick
