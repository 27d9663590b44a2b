/*
 * Checks how rows of picture words become the words of a 32-bit bitmap. RedLow words have red and
 * blue exchanged, while RedHigh words go through as they are. The tests cover the overload on
 * plain arrays, the one that takes a Picture and a row number, and PictureToBitmap, which returns
 * all rows as one vector. Comparing the output as bytes relies on a little-endian host, where the
 * lowest byte of a word is stored first.
 */
#include "core/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace tarnwick {
namespace {

TEST(Display, PictureWordsExchangeRedAndBlueAndKeepTheTopByte) {
    // In 0x12345678 the low byte 0x78 moves up to bits 16-23 and 0x34 moves down to bits 0-7,
    // while 0x56 and the top byte 0x12 stay, which gives 0x12785634.
    const uint32_t src[] = {0x000000F8, 0xFF000000, 0x12345678};
    uint32_t dst[3];
    PictureRowToBitmap(src, dst, 3, PixelOrder::RedLow);
    EXPECT_EQ(dst[0], 0x00F80000u);  // red in bits 0-7 lands in bits 16-23
    EXPECT_EQ(dst[1], 0xFF000000u);
    EXPECT_EQ(dst[2], 0x12785634u);
}

// A row long enough for two groups of four words and a tail, as the bytes a 32-bit
// bitmap stores: blue, green, red, then the top byte.
TEST(Display, WholeRowsReachTheBitmapInBlueGreenRedOrder) {
    Result<Picture> picture = Picture::Allocate(9, 2, PixelOrder::RedLow);
    ASSERT_TRUE(picture);
    // The product adds i to each of the four bytes. The largest i is 17, which makes 0x51413121,
    // so no byte carries into the next. Row 1 starts at i = 9 with 0x49392919.
    for (uint32_t i = 0; i < 18; ++i) picture->pixels()[i] = 0x40302010 + i * 0x01010101;  // red 0x10 + i
    const uint8_t expected[2][36] = {
        {0x30, 0x20, 0x10, 0x40, 0x31, 0x21, 0x11, 0x41, 0x32, 0x22, 0x12, 0x42, 0x33, 0x23, 0x13, 0x43, 0x34, 0x24,
         0x14, 0x44, 0x35, 0x25, 0x15, 0x45, 0x36, 0x26, 0x16, 0x46, 0x37, 0x27, 0x17, 0x47, 0x38, 0x28, 0x18, 0x48},
        {0x39, 0x29, 0x19, 0x49, 0x3A, 0x2A, 0x1A, 0x4A, 0x3B, 0x2B, 0x1B, 0x4B, 0x3C, 0x2C, 0x1C, 0x4C, 0x3D, 0x2D,
         0x1D, 0x4D, 0x3E, 0x2E, 0x1E, 0x4E, 0x3F, 0x2F, 0x1F, 0x4F, 0x40, 0x30, 0x20, 0x50, 0x41, 0x31, 0x21, 0x51},
    };
    for (int32_t y = 0; y < 2; ++y) {
        uint32_t row[10];
        // One word more than the picture is wide, so a group of four written past the ninth pixel
        // would overwrite it.
        row[9] = 0xDEADBEEF;
        PictureRowToBitmap(*picture, y, row);
        EXPECT_EQ(row[9], 0xDEADBEEFu);
        uint8_t bytes[36];
        std::memcpy(bytes, row, sizeof bytes);
        EXPECT_TRUE(std::equal(bytes, bytes + 36, expected[y])) << "row " << y;
    }
    // A stream frame's words are already blue first.
    Result<Picture> frame = Picture::Allocate(5, 1, PixelOrder::RedHigh);
    ASSERT_TRUE(frame);
    for (uint32_t i = 0; i < 5; ++i) frame->pixels()[i] = 0x00102030 + i;  // red 0x10, blue 0x30 + i
    const std::vector<uint32_t> bitmap = PictureToBitmap(*frame);
    const uint8_t frameBytes[20] = {0x30, 0x20, 0x10, 0, 0x31, 0x20, 0x10, 0, 0x32, 0x20,
                                    0x10, 0,    0x33, 0x20, 0x10, 0, 0x34, 0x20, 0x10, 0};
    // The size has to be right before memcmp reads 20 bytes from the vector.
    ASSERT_EQ(bitmap.size(), 5u);
    EXPECT_EQ(std::memcmp(bitmap.data(), frameBytes, sizeof frameBytes), 0);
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
        // Values this small fill only the lowest byte, so under RedLow 1 becomes 0x10000, and a
        // row left out or repeated would show.
        for (uint32_t i = 0; i < 4; ++i) picture->pixels()[i] = i + 1;
        EXPECT_EQ(PictureToBitmap(*picture), order == PixelOrder::RedLow
                                                 ? (std::vector<uint32_t>{0x10000, 0x20000, 0x30000, 0x40000})
                                                 : (std::vector<uint32_t>{1, 2, 3, 4}));
    }
    EXPECT_TRUE(PictureToBitmap(Picture{}).empty());
}

}  // namespace
}  // namespace tarnwick
