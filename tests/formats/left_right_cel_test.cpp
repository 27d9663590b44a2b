// CELs in the frame buffer's layout (PRE1 bit 11): two rows share every 32-bit word.

#include <gtest/gtest.h>

#include "cel_builder.h"
#include "cel_test_util.h"
#include "core/bytes.h"

namespace tarnwick {
namespace {

using testing::BuildCel;
using testing::CelSpec;
using testing::DepthCode;
using testing::kPreambleInCcb;
using testing::kUncoded;

constexpr uint32_t kLeftRight = 0x800;
constexpr uint32_t kUndrawn = 0xFF000000;

std::vector<uint32_t> Decode(int32_t width, int32_t height, uint32_t pre0, uint32_t flags, uint32_t pre1,
                             std::vector<uint8_t> pixels, std::vector<uint16_t> plut = {}) {
    CelSpec spec;
    spec.width = width;
    spec.height = height;
    spec.flags = flags;
    spec.pre0 = pre0;
    spec.pre1 = pre1;
    spec.plut = std::move(plut);
    spec.pixels = std::move(pixels);
    const Result<Picture> picture = testing::DecodeCelBytes(BuildCel(spec));
    if (!picture) return {};
    return {picture->pixels(), picture->pixels() + picture->pixelCount()};
}

const uint32_t kBlue = Rgb555To888(0x001F), kRed = Rgb555To888(0x7C00), kGreen = Rgb555To888(0x03E0),
               kWhite = Rgb555To888(0x7FFF);

TEST(LeftRightCel, RowsArePairedInEveryWord) {
    // Word 0: (0,0) blue over (0,1) red; word 1: (1,0) green over (1,1) white.
    const std::vector<uint8_t> pixels = {0x00, 0x1F, 0x7C, 0x00, 0x03, 0xE0, 0x7F, 0xFF};
    const uint32_t uncoded = DepthCode(16) | kUncoded;
    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t pre1;
        std::vector<uint32_t> want;
    } cases[] = {
        {"preamble in the block", kPreambleInCcb, kLeftRight, {kBlue, kGreen, kRed, kWhite}},
        {"preamble in the pixel data", 0, kLeftRight, {kBlue, kGreen, kRed, kWhite}},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(2, 2, uncoded, c.flags, c.pre1, pixels), c.want) << c.name;
}

TEST(LeftRightCel, CodedValuesTakeThePalette) {
    std::vector<uint16_t> plut(32, 0);
    plut[1] = 0x001F;
    plut[2] = 0x7C00;
    // 1 x 3: rows 0 and 1 in the first word, row 2 alone in the upper half of the next
    // band, which starts two words on: the hardware reads at least two words a band.
    const std::vector<uint8_t> pixels = {0x00, 0x01, 0x00, 0x02, 0, 0, 0, 0, 0x00, 0x02, 0x00, 0x00, 0, 0, 0, 0};
    EXPECT_EQ(Decode(1, 3, DepthCode(16), kPreambleInCcb, kLeftRight, pixels, plut),
              (std::vector<uint32_t>{kBlue, kRed, kRed}));
}

TEST(LeftRightCel, PairsPastTheDataStayUndrawn) {
    // 2 x 4 with a single band of data: the second band is missing.
    const std::vector<uint8_t> pixels = {0x00, 0x1F, 0x7C, 0x00, 0x03, 0xE0, 0x7F, 0xFF};
    EXPECT_EQ(Decode(2, 4, DepthCode(16) | kUncoded, kPreambleInCcb, kLeftRight, pixels),
              (std::vector<uint32_t>{kBlue, kGreen, kRed, kWhite, kUndrawn, kUndrawn, kUndrawn, kUndrawn}));
}

}  // namespace
}  // namespace tarnwick
