/*
 * Checks how a CEL file is taken apart into control-block words, size, palette and pixel bytes,
 * and which damaged files are refused and why. The tests build bytes from a small intact file,
 * overwrite fields at fixed offsets, and read the result back from memory; the last test goes
 * through real files instead. Those offsets hold only while the control block has its standard 80
 * bytes and the pixel chunk follows it directly. Pixel bytes are compared as stored, never
 * decoded.
 */
#include "formats/cel_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "cel_builder.h"
#include "cel_test_util.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::BuildCel;
using testing::CelSpec;
using testing::LoadCelBytes;
using testing::LoadCelOutcome;

// Word 0 of the block lies at offset 12, so word 13 is at 12 + 4 x 13 = 64 and word 14 at 68; the
// width and height follow them.
constexpr std::size_t kWidthAt = 72;
constexpr std::size_t kHeightAt = 76;
constexpr std::size_t kPdatSizeAt = 84;  // no palette chunk: "PDAT" stands at 80

// Overwrites four bytes in place, highest first: 0x01020304 becomes 01 02 03 04. The vector must
// already reach to at + 3, as nothing here grows it.
void SetBE32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Without a palette this comes to 80 bytes of control block, 8 of pixel chunk header and 16 of
// payload. The offsets above and the sizes in Refusals depend on that layout, so changing the
// pixel count here means changing them too.
CelSpec TwoByTwo() {
    CelSpec spec;
    spec.width = 2;
    spec.height = 2;
    spec.flags = testing::kPreambleInCcb;
    spec.pre0 = testing::DepthCode(8);
    spec.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    return spec;
}

TEST(CelReader, StandardBlockFillsEveryWordAndTheSize) {
    CelSpec spec = TwoByTwo();
    spec.width = 75;
    spec.height = 46;
    spec.pre0 = 0x1282;
    spec.pre1 = 0x0D00104F;
    std::vector<uint8_t> b = BuildCel(spec);
    // Every word gets its own value, word 5 being 0x05050505 at offset 32, so a word read from the
    // wrong place shows. Word 0 is left out because its flags decide where the preamble is taken
    // from.
    for (std::size_t i = 1; i < 13; ++i) SetBE32(b, 12 + 4 * i, 0x01010101u * static_cast<uint32_t>(i));
    const Result<CelFile> cel = LoadCelBytes(b);
    ASSERT_TRUE(cel);
    EXPECT_EQ(cel->ccb[0], testing::kPreambleInCcb);
    for (int i = 1; i < 13; ++i) EXPECT_EQ(cel->ccb[i], 0x01010101u * static_cast<uint32_t>(i)) << i;
    EXPECT_EQ(cel->ccb[13], 0x1282u);
    EXPECT_EQ(cel->ccb[14], 0x0D00104Fu);
    EXPECT_EQ(cel->width, 75);
    EXPECT_EQ(cel->height, 46);
    // The payload is 16 bytes although the picture is declared as 75 x 46: the read succeeds
    // without the two agreeing.
    ASSERT_EQ(static_cast<int32_t>(cel->pdat.size()), 16);
    EXPECT_EQ(cel->pdat[0], 1);
    EXPECT_EQ(cel->pdat[15], 16);
}

TEST(CelReader, LongerBlockKeepsFifteenWordsAndTakesItsLastTwoAsTheSize) {
    std::vector<uint8_t> b = BuildCel(TwoByTwo());
    // The declared size has to grow by the 8 bytes inserted below, so that the next chunk is
    // looked for at 88, where "PDAT" ends up.
    SetBE32(b, 4, 88);
    const std::vector<uint8_t> extra = {0xDE, 0xAD, 0xBE, 0xEF, 0xDE, 0xAD, 0xBE, 0xEF};
    // Inserting before the width moves width and height to 80 and 84. A reader using the fixed
    // offsets 72 and 76 would take 0xDEADBEEF for both sides.
    b.insert(b.begin() + kWidthAt, extra.begin(), extra.end());
    const Result<CelFile> cel = LoadCelBytes(b);
    ASSERT_TRUE(cel);
    EXPECT_EQ(cel->width, 2);
    EXPECT_EQ(cel->height, 2);
    EXPECT_EQ(cel->ccb[13], testing::DepthCode(8));
    EXPECT_EQ(static_cast<int32_t>(cel->pdat.size()), 16);
}

// Where the preamble comes from decides which words PRE0/PRE1 hold and what pdat keeps.
struct PreambleCase {
    uint32_t flags;
    uint32_t pre0;
    uint32_t pre1;
    // Bytes left in pdat once the preamble words found in the payload are taken off: 24, 24 - 4 or
    // 24 - 8.
    int32_t pdatsize;
    uint8_t firstPixelByte;
};

// With kPreambleInCcb both words come from the block. With kPacked alone PRE0 is the payload's
// first word and PRE1 stays the block's. With neither flag the payload supplies both.
TEST(CelReader, PreambleWordsComeFromTheBlockOrThePixelData) {
    const PreambleCase cases[] = {
        {testing::kPreambleInCcb, 0xC0C0C0C0, 0xC1C1C1C1, 24, 0xAA},
        {testing::kPacked, 0xAAAA0005, 0xC1C1C1C1, 20, 0xBB},
        {0, 0xAAAA0005, 0xBBBBBBBB, 16, 0xCC},
    };
    for (const PreambleCase& c : cases) {
        // The same 24-byte payload each time: two would-be preamble words, then pixels.
        CelSpec spec = TwoByTwo();
        spec.pixels = {0xAA, 0xAA, 0x00, 0x05, 0xBB, 0xBB, 0xBB, 0xBB};
        spec.pixels.resize(24, 0xCC);
        std::vector<uint8_t> b = BuildCel(spec);
        SetBE32(b, 12, c.flags);
        // The block's own PRE0 and PRE1 get values that occur nowhere in the payload, so a
        // mismatch tells which source was used.
        SetBE32(b, 64, 0xC0C0C0C0);
        SetBE32(b, 68, 0xC1C1C1C1);
        const Result<CelFile> cel = LoadCelBytes(b);
        ASSERT_TRUE(cel) << c.flags;
        EXPECT_EQ(cel->ccb[13], c.pre0) << c.flags;
        EXPECT_EQ(cel->ccb[14], c.pre1) << c.flags;
        ASSERT_EQ(static_cast<int32_t>(cel->pdat.size()), c.pdatsize) << c.flags;
        EXPECT_EQ(cel->pdat[0], c.firstPixelByte) << c.flags;
    }
}

// pdat holds whole 4-byte words, so a payload of 10 bytes keeps 8 and drops the last two.
TEST(CelReader, TrailingBytesOfAnOddPayloadAreNotCopied) {
    CelSpec spec = TwoByTwo();
    spec.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const Result<CelFile> cel = LoadCelBytes(BuildCel(spec));
    ASSERT_TRUE(cel);
    ASSERT_EQ(cel->pdat.size(), 8u);
    EXPECT_EQ(cel->pdat[7], 8);
}

struct Damage {
    const char* what;
    // Edits the intact file's bytes in place; it may also empty them.
    std::function<void(std::vector<uint8_t>&)> apply;
    const char* outcome;
};

// Several cases sit on either side of a limit. A picture of exactly 1,000,000 pixels is read and
// 1,001,000 refused; a payload may claim up to 8 bytes beyond the file's end but not 9. The sides
// 65536 x 65536 multiply to 2^32, which is 0 in 32 bits, so the product must be formed in a wider
// type to be caught.
TEST(CelReader, Refusals) {
    // The pixel chunk's size field counts its own 8-byte header, hence the 8 + 16 + n sums and the
    // refusal of 7. In the last case flags of 0 call for 8 preamble bytes while the size leaves
    // only 4.
    const Damage cases[] = {
        {"intact", [](std::vector<uint8_t>&) {}, "read"},
        {"empty file", [](std::vector<uint8_t>& b) { b.clear(); }, "not a CEL file"},
        {"not CCB", [](std::vector<uint8_t>& b) { b[3] = '_'; }, "not a CEL file"},
        {"no PDAT", [](std::vector<uint8_t>& b) { b[83] = 'X'; }, "no pixel data chunk"},
        {"width zero", [](std::vector<uint8_t>& b) { SetBE32(b, kWidthAt, 0); }, "the picture has no pixels"},
        {"height negative", [](std::vector<uint8_t>& b) { SetBE32(b, kHeightAt, 0xFFFFFFFF); }, "the picture has no pixels"},
        {"1000 x 1000", [](std::vector<uint8_t>& b) { SetBE32(b, kWidthAt, 1000), SetBE32(b, kHeightAt, 1000); }, "read"},
        {"1000 x 1001", [](std::vector<uint8_t>& b) { SetBE32(b, kWidthAt, 1000), SetBE32(b, kHeightAt, 1001); }, "the picture has over 1,000,000 pixels"},
        {"product wraps in 32 bits",
         [](std::vector<uint8_t>& b) { SetBE32(b, kWidthAt, 65536), SetBE32(b, kHeightAt, 65536); }, "the picture has over 1,000,000 pixels"},
        {"block past the end", [](std::vector<uint8_t>& b) { SetBE32(b, 4, static_cast<uint32_t>(b.size() + 4)); }, "the control block reaches past the end of the file"},
        {"pixel-data size below 8", [](std::vector<uint8_t>& b) { SetBE32(b, kPdatSizeAt, 7); }, "the pixel data reaches past the end of the file"},
        {"payload 8 past the end", [](std::vector<uint8_t>& b) { SetBE32(b, kPdatSizeAt, 8 + 16 + 8); }, "read"},
        {"payload 9 past the end", [](std::vector<uint8_t>& b) { SetBE32(b, kPdatSizeAt, 8 + 16 + 9); }, "the pixel data reaches past the end of the file"},
        {"preamble longer than the payload",
         [](std::vector<uint8_t>& b) { SetBE32(b, 12, 0), SetBE32(b, kPdatSizeAt, 8 + 4); }, "the pixel data has no room for its preamble"},
    };
    for (const Damage& c : cases) {
        // Built afresh for each case, so that one case's damage cannot leak into the next.
        std::vector<uint8_t> b = BuildCel(TwoByTwo());
        c.apply(b);
        EXPECT_EQ(LoadCelOutcome(b), c.outcome) << c.what;
    }
}

TEST(CelReader, EachFileStartsFromTheClearedPaletteAndReadsOnlyWhatTheFileHolds) {
    CelSpec spec = TwoByTwo();
    for (uint16_t i = 0; i < 32; ++i) spec.plut.push_back(static_cast<uint16_t>(0x100 + i));
    const Result<CelFile> withPalette = LoadCelBytes(BuildCel(spec));
    ASSERT_TRUE(withPalette);
    EXPECT_EQ(withPalette->plut[31], 0x11F);

    // Read after a file with a palette, a file without one still has none.
    const Result<CelFile> without = LoadCelBytes(BuildCel(TwoByTwo()));
    ASSERT_TRUE(without);
    for (int j = 0; j < 32; ++j) EXPECT_EQ(without->plut[j], 0) << j;

    // A palette chunk at the very end holding two and a half entries.
    std::vector<uint8_t> b = BuildCel(TwoByTwo());
    // The chunk comes after the pixel data, so the reader must go on looking for a palette beyond
    // "PDAT". It declares 76 bytes and 32 entries but only 5 bytes of entries exist; the half
    // entry 0x9A gets a zero low byte and the rest stay 0.
    testing::AppendTag(b, "PLUT");
    for (uint8_t v : {0, 0, 0, 76, 0, 0, 0, 32, 0x12, 0x34, 0x56, 0x78, 0x9A}) b.push_back(v);
    const Result<CelFile> cel = LoadCelBytes(b);
    ASSERT_TRUE(cel);
    EXPECT_EQ(cel->plut[0], 0x1234);
    EXPECT_EQ(cel->plut[1], 0x5678);
    EXPECT_EQ(cel->plut[2], 0x9A00);
    for (int j = 3; j < 32; ++j) EXPECT_EQ(cel->plut[j], 0) << j;
}

TEST(CelReader, FilesOnDisk) {
    testing::TempDir dir;
    const std::string missing = (dir.path() / "missing.cel").string();
    const Result<CelFile> none = ReadCelFile(missing);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().code, ErrorCode::CannotOpen);
    EXPECT_EQ(none.error().Message(), missing + ": No such file or directory");
    const Result<CelFile> two = ReadCelFile(dir.Write("two.cel", BuildCel(TwoByTwo())));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->width, 2);
    const std::string big = dir.Write("big.cel", BuildCel(TwoByTwo()));
    // Growing the file on disk puts it one byte over the limit without building that much data in
    // memory.
    std::filesystem::resize_file(big, kFileImageLimit + 1);
    const Result<CelFile> tooBig = ReadCelFile(big);
    ASSERT_FALSE(tooBig);
    EXPECT_EQ(tooBig.error().code, ErrorCode::TooLarge);
    // A refusal names the file and, where it matters, the offset.
    std::vector<uint8_t> b = BuildCel(TwoByTwo());
    SetBE32(b, kPdatSizeAt, 8 + 16 + 9);
    const std::string cut = dir.Write("cut.cel", b);
    const Result<CelFile> cutShort = ReadCelFile(cut);
    ASSERT_FALSE(cutShort);
    EXPECT_EQ(cutShort.error().code, ErrorCode::BadData);
    // The offset is that of the "PDAT" tag at 80, not of the size field at 84 that was changed.
    EXPECT_EQ(cutShort.error().Message(), cut + ": at offset 80: the pixel data reaches past the end of the file");
}

}  // namespace
}  // namespace tarnwick
