/*
 * Pins down the byte-order readers, the word swap, the chunk search and the 15-bit colour
 * conversion on small literal inputs, with signedness, search limits and channel order as the
 * points that callers can trip over.
 */
#include "core/bytes.h"

#include <cstring>
#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(Bytes, ReadBE32IsSigned) {
    const uint8_t small[] = {0x00, 0x00, 0x01, 0x02};
    const uint8_t negative[] = {0xFF, 0xFF, 0xFF, 0xF8};
    EXPECT_EQ(ReadBE32(small), 258);
    EXPECT_EQ(ReadBE32(negative), -8);
}

TEST(Bytes, ReadBE16IsUnsigned) {
    const uint8_t small[] = {0x01, 0x02};
    const uint8_t all[] = {0xFF, 0xFF};
    EXPECT_EQ(ReadBE16(small), 258);
    EXPECT_EQ(ReadBE16(all), 65535);
}

TEST(Bytes, SwapBE32ReversesTheBytesInMemory) {
    const uint8_t in[] = {0x11, 0x22, 0x33, 0x44};
    // memcpy in and out compares bytes as they lie in memory, so the expected order holds on hosts
    // of either endianness.
    uint32_t word;
    std::memcpy(&word, in, 4);
    const uint32_t swapped = SwapBE32(word);
    uint8_t out[4];
    std::memcpy(out, &swapped, 4);
    EXPECT_EQ(out[0], 0x44);
    EXPECT_EQ(out[1], 0x33);
    EXPECT_EQ(out[2], 0x22);
    EXPECT_EQ(out[3], 0x11);
}

TEST(Bytes, FindChunkLooksAtWholeAlignedWordsOnly) {
    // "PDAT" at offset 2 (unaligned) and at 8, which a 10-byte size cannot reach whole.
    const uint8_t image[] = {'x', 'x', 'P', 'D', 'A', 'T', 'y', 'y', 'P', 'D', 'A', 'T'};
    EXPECT_EQ(FindChunk(image, 10, MakeTag("PDAT")), -1);
    // The result counts words, not bytes: the tag at byte 8 gives 8 / 4 = 2. It is not the
    // unaligned tag at byte 2, which the 10-byte search above covers and passes over.
    EXPECT_EQ(FindChunk(image, 12, MakeTag("PDAT")), 2);
    EXPECT_EQ(FindChunk(image, 0, MakeTag("xxPD")), -1);
    EXPECT_EQ(FindChunk(image, 4, MakeTag("xxPD")), 0);
}

TEST(Bytes, Rgb555To888) {
    struct Case { uint16_t colour; uint32_t word; };
    // Five bits become eight by a shift of three: 31 << 3 is 0xF8, so full white does not reach
    // 0xFF.
    const Case cases[] = {
        {0x7FFF, 0x00F8F8F8}, {0xFFFF, 0x00F8F8F8},  // bit 15 ignored
        {0x001F, 0x00F80000},                        // blue lands in bits 16-23
        {0x7C00, 0x000000F8},                        // red lands in bits 0-7
        {0x03E0, 0x0000F800}, {0x8000, 0x00000000},
    };
    for (const Case& c : cases) EXPECT_EQ(Rgb555To888(c.colour), c.word) << std::hex << c.colour;
}

}  // namespace
}  // namespace tarnwick
