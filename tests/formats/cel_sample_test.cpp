// The development kit's own CEL files, with pixels checked by eye in their BMP output.

#include <gtest/gtest.h>

#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

struct Spot {
    int32_t x, y;
    uint32_t word;
};

struct SampleCel {
    const char* name;
    int32_t width, height;
    uint32_t pre0;
    std::vector<Spot> spots;
};

TEST(CelSamples, DecodeToTheirPictures) {
    const SampleCel samples[] = {
        // Speech balloon: black surround, white inside, red lettering (2 bits, packed).
        {"PoloBalloon.CEL", 75, 75, 0x1282, {{0, 0, 0x00000000}, {37, 37, 0x00F8F8F8}, {42, 27, 0x000000F8}}},
        // Blue-grey cloud on black (6 bits, unpacked, preamble in the pixel data).
        {"cloudopaque.cel", 80, 80, 0x13CC, {{0, 0, 0x00000000}, {40, 40, 0x00B09878}, {79, 79, 0x00000000}}},
        // Instrument panel across the bottom; the sky above is left undrawn (16 bits, packed).
        {"Cockpit.cel", 320, 240, 0x3BDE, {{0, 0, 0xFF000000}, {160, 50, 0xFF000000}, {160, 200, 0x00503830}}},
        // A figure on white: red head, blue body (8 bits, packed, chunks before the pixel data).
        {"alt.cel", 64, 128, 0x1FC5, {{0, 0, 0x00F8F8F8}, {32, 72, 0x000000F8}, {31, 100, 0x00F80000}}},
    };
    for (const SampleCel& s : samples) {
        const std::string path = testing::SamplePath(s.name);
        if (path.empty()) GTEST_SKIP() << "samples not present";
        const Result<CelFile> cel = ReadCelFile(path);
        ASSERT_TRUE(cel) << s.name;
        EXPECT_EQ(cel->ccb[13], s.pre0) << s.name;
        const Result<Picture> picture = DecodeCel(*cel);
        ASSERT_TRUE(picture) << s.name;
        ASSERT_EQ(picture->width(), s.width) << s.name;
        ASSERT_EQ(picture->height(), s.height) << s.name;
        for (const Spot& spot : s.spots)
            EXPECT_EQ(picture->row(spot.y)[spot.x], spot.word)
                << s.name << " (" << spot.x << "," << spot.y << ")";
    }
}

}  // namespace
}  // namespace tarnwick
