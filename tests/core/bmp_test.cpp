/*
 * Checks the BMP encoder field by field in memory, then the writer through real files in a
 * temporary folder. The encoder test reads the header and pixels back with LE32, while the writer
 * test compares the whole file with a literal byte list. The last test covers a path that cannot
 * be opened.
 */
#include "core/bmp.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tarnwick {
namespace {

// Reads low byte first, on any host. The top byte is widened to unsigned before the shift, since
// as an int a value of 0x80 or more would run into the sign bit. The caller must keep at + 3
// inside the vector.
uint32_t LE32(const std::vector<uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

TEST(Bmp, HeaderAndBottomUpRows) {
    // 2 x 2: top row 0x11223344, 0xAABBCCDD; bottom row 0x01020304, 0xFF000000.
    const uint32_t words[] = {0x11223344, 0xAABBCCDD, 0x01020304, 0xFF000000};
    const std::vector<uint8_t> b = EncodeBmp(2, 2, words);
    ASSERT_EQ(b.size(), 54u + 16u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // 14 bytes of file header, 40 of info header and 2 * 2 * 4 of pixels make 70.
    EXPECT_EQ(LE32(b, 2), 70u);
    EXPECT_EQ(LE32(b, 6), 0u);
    EXPECT_EQ(LE32(b, 10), 54u);
    EXPECT_EQ(LE32(b, 14), 40u);
    EXPECT_EQ(LE32(b, 18), 2u);
    EXPECT_EQ(LE32(b, 22), 2u);
    EXPECT_EQ(b[26] | b[27] << 8, 1);
    EXPECT_EQ(b[28] | b[29] << 8, 32);
    EXPECT_EQ(LE32(b, 30), 0u);
    EXPECT_EQ(LE32(b, 34), 16u);
    for (std::size_t at = 38; at < 54; at += 4) EXPECT_EQ(LE32(b, at), 0u) << at;
    // Bottom row first; the fourth byte is written as the row holds it.
    EXPECT_EQ(LE32(b, 54), 0x01020304u);
    EXPECT_EQ(b[54], 0x04);  // blue first
    EXPECT_EQ(LE32(b, 58), 0xFF000000u);
    EXPECT_EQ(LE32(b, 62), 0x11223344u);
    EXPECT_EQ(LE32(b, 66), 0xAABBCCDDu);
}

TEST(Bmp, WriteReplacesAnExistingFile) {
    testing::TempDir dir;
    // The old file is far longer than the 54 + 12 = 66 bytes of the new one, so any remains of it
    // would show in the comparison.
    const std::string path = dir.Write("out.bmp", std::vector<uint8_t>(1000, 7));
    const uint32_t words[3] = {1, 2, 3};
    ASSERT_TRUE(WriteBmp(path, Naming::ByUser, 3, 1, words));
    const std::vector<uint8_t> expected = {
        'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                      // file header
        40, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 12, 0, 0, 0,  // info header
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                     // resolution, colours
        1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0,                                 // the one row
    };
    EXPECT_EQ(testing::ReadAll(path), expected);
}

TEST(Bmp, WriteIntoAMissingFolderFails) {
    testing::TempDir dir;
    const uint32_t word = 0;
    EXPECT_FALSE(WriteBmp((dir.path() / "no" / "such.bmp").string(), Naming::ByUser, 1, 1, &word));
}

}  // namespace
}  // namespace tarnwick
