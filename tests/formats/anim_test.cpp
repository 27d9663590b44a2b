// ANIM files: which chunks make a frame, and the frames decoded through the CEL reader.

#include "formats/anim.h"

#include <gtest/gtest.h>

#include "cel_builder.h"
#include "core/bytes.h"
#include "formats/cel_picture.h"

namespace tarnwick {
namespace {

using testing::AppendBE32;
using testing::AppendTag;

using Bytes = std::vector<uint8_t>;

// The size counts the 8 header bytes and the body only: the two-byte CPYR body used below gives
// size 10 but takes 12 bytes, so a reader must round up to find the next chunk.
Bytes Chunk(const char* tag, const Bytes& body) {
    Bytes out;
    AppendTag(out, tag);
    AppendBE32(out, static_cast<uint32_t>(8 + body.size()));
    out.insert(out.end(), body.begin(), body.end());
    while (out.size() % 4) out.push_back(0);  // padding the size does not count
    return out;
}

// A control block for a 1 x 1 coded 8-bit unpacked cel, preamble in the block.
Bytes Ccb() {
    Bytes body;
    AppendBE32(body, 0);  // version
    AppendBE32(body, testing::kPreambleInCcb);
    // Twelve zero words put the depth code at word 13, counting the flags as word 0. With the
    // version that makes 18 words, so the chunk is 80 bytes long.
    for (int i = 1; i < 13; ++i) AppendBE32(body, 0);
    AppendBE32(body, static_cast<uint32_t>(testing::DepthCode(8)));
    AppendBE32(body, 0);
    AppendBE32(body, 1);
    AppendBE32(body, 1);
    return Chunk("CCB ", body);
}

// A palette whose entry 1 is `colour` (and entry 0 black).
Bytes Plut(uint16_t colour) {
    Bytes body;
    AppendBE32(body, 32);
    for (int i = 0; i < 32; ++i) {
        // Only entry 1 has a colour, so Pdat(1) shows which palette was in force and Pdat(0) gives
        // black under any of them.
        const uint16_t c = i == 1 ? colour : 0;
        body.push_back(static_cast<uint8_t>(c >> 8));
        body.push_back(static_cast<uint8_t>(c));
    }
    return Chunk("PLUT", body);
}

// One 8-bit row holding `value`, padded to the two words an unpacked row takes.
Bytes Pdat(uint8_t value) { return Chunk("PDAT", {value, 0, 0, 0, 0, 0, 0, 0}); }

Bytes AnimChunk(int32_t sixtieths) {
    Bytes body;
    // The fourth word is the frame time, which the reader gives back as frameSixtieths.
    for (int32_t v : {0, 1, 3, sixtieths, 0, 0}) AppendBE32(body, static_cast<uint32_t>(v));
    return Chunk("ANIM", body);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The colour of each frame's one pixel.
std::vector<uint32_t> FrameColours(const Bytes& file) {
    const Result<AnimFile> anim = ReadAnim(file.data(), static_cast<int64_t>(file.size()));
    // A failed read gives an empty list, which fails the comparison by name instead of reaching
    // into an error.
    if (!anim) return {};
    std::vector<uint32_t> colours;
    for (const AnimFrame& f : anim->frames) {
        Result<Picture> p = PictureOfCel(AnimFrameCel(file.data(), static_cast<int64_t>(file.size()), f));
        // A frame that does not decode keeps its place in the list, so the frames after it still
        // line up with the expected colours.
        colours.push_back(p ? p->pixels()[0] : 0xDEADBEEF);
    }
    return colours;
}

const uint16_t kRed = 0x7C00, kGreen = 0x03E0, kBlue = 0x001F;

// Blocks and palettes stay in force until replaced: red, two PDATs, green, two PDATs gives red,
// red, green, green. The broken chunk claims 0x900 bytes where 8 are left, and the two frames
// before it must survive.
TEST(Anim, EveryPixelChunkIsAFrameWithTheBlockAndPaletteBeforeIt) {
    struct Case {
        const char* name;
        Bytes file;
        std::vector<uint16_t> colours;
    } cases[] = {
        {"one block, one palette", Cat({AnimChunk(4), Ccb(), Plut(kRed), Pdat(1), Pdat(0), Pdat(1)}), {kRed, 0, kRed}},
        {"a palette per half", Cat({Ccb(), Plut(kRed), Pdat(1), Pdat(1), Plut(kGreen), Pdat(1), Pdat(1)}),
         {kRed, kRed, kGreen, kGreen}},
        {"a block and palette per frame", Cat({Ccb(), Plut(kBlue), Pdat(1), Ccb(), Plut(kGreen), Pdat(1)}),
         {kBlue, kGreen}},
        {"wrapped", Chunk("3DO ", Cat({Ccb(), Plut(kRed), Pdat(1), Pdat(1)})), {kRed, kRed}},
        {"pixels before any block are not a frame", Cat({Pdat(1), Ccb(), Plut(kRed), Pdat(1), Pdat(1)}),
         {kRed, kRed}},
        {"other chunks are passed over", Cat({Ccb(), Chunk("CPYR", {'x', 0}), Plut(kRed), Pdat(1), Pdat(1)}),
         {kRed, kRed}},
        {"an ANIM chunk makes one frame an animation", Cat({AnimChunk(1), Ccb(), Plut(kBlue), Pdat(1)}), {kBlue}},
        {"a broken chunk ends the frames", Cat({Ccb(), Plut(kRed), Pdat(1), Pdat(1), Bytes{'P', 'D', 'A', 'T', 0, 0, 9, 0}}),
         {kRed, kRed}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> want;
        for (uint16_t colour : c.colours) want.push_back(Rgb555To888(colour));
        // Comparing whole lists checks the number, order and colour of the frames at once.
        EXPECT_EQ(FrameColours(c.file), want) << c.name;
    }
}

TEST(Anim, FrameRateComesFromTheAnimChunk) {
    // Two PDATs in each file, because a single one without an ANIM chunk would not be an
    // animation. No palette is needed, as nothing is decoded.
    const Bytes with = Cat({AnimChunk(6), Ccb(), Pdat(0), Pdat(0)});
    const Bytes without = Cat({Ccb(), Pdat(0), Pdat(0)});
    EXPECT_EQ(ReadAnim(with.data(), static_cast<int64_t>(with.size()))->frameSixtieths, 6);
    EXPECT_EQ(ReadAnim(without.data(), static_cast<int64_t>(without.size()))->frameSixtieths, 0);
}

// In turn: one frame and no ANIM chunk, an ANIM chunk with no pixels, pixels with no control
// block, and a file that ends inside its first chunk header.
TEST(Anim, FilesWithoutFramesAreNotAnimations) {
    const Bytes cases[] = {
        Cat({Ccb(), Plut(kRed), Pdat(1)}),  // a plain CEL
        Cat({AnimChunk(1), Ccb()}),
        Cat({Pdat(1), Pdat(1)}),
        Bytes{'C', 'C', 'B', ' '},
    };
    for (const Bytes& file : cases) {
        const Result<AnimFile> anim = ReadAnim(file.data(), static_cast<int64_t>(file.size()));
        // Must stop the test here, since error() is read next and only a failed result has one.
        ASSERT_FALSE(anim);
        EXPECT_EQ(anim.error().code, ErrorCode::NotThisKind);
    }
}

}  // namespace
}  // namespace tarnwick
