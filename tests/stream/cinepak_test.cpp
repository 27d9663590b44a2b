/*
 * Checks the Cinepak decoder against small frames put together by hand, from colour conversion and
 * codebook loading to clipping, refusals and random damage. A test builds a frame, decodes it into
 * a Picture through one CinepakDecoder, and reads back pixels or whole blocks. Both objects carry
 * state from one Decode to the next: the picture keeps its old pixels and the decoder its
 * codebooks. Tests about updates therefore reuse the pair, while table-driven ones make a new pair
 * for each case.
 */
#include "stream/cinepak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "stream/cinepak_frames.h"

namespace tarnwick {
namespace {

using testing::Be16;
using testing::Be32;
using testing::Bytes;
using testing::ColourEntry;
using testing::CvidChunk;
using testing::CvidFrame;
using testing::CvidStrip;
using testing::GreyEntry;
using testing::Join;

// The top byte is set, and decoded colours leave it zero, so no decoded pixel can be mistaken for
// this value.
constexpr uint32_t kUntouched = 0xFF123456;

using testing::kDecoded;
// These texts are compared word for word with the cause the decoder reports, so they have to
// change together with it.
constexpr const char* kTooManyStrips = "the frame has 9600 strips or more";
constexpr const char* kCutShort = "the frame data ends before what it announces";
constexpr const char* kBadStrip = "a strip's coordinates do not fit the picture";

// Copies the level into red, green and blue: 128 gives 0x808080. Levels above 255 would spill into
// the next byte.
constexpr uint32_t Grey(uint32_t level) {
    return level * 0x010101u;
}

// A picture with guard words on both sides, so that a write outside it shows.
class Picture {
public:
    // Counted in words on each side. A stray write that lands further out than this is not
    // noticed.
    static constexpr std::size_t kGuard = 64;

    // A negative side counts as zero for the allocation, leaving just the two guards, but width_
    // and height_ keep the original values so that the decoder is handed the negative size.
    Picture(int32_t width, int32_t height)
        : width_(width),
          height_(height),
          words_(2 * kGuard + static_cast<std::size_t>(std::max(0, width) * std::max(0, height)),
                 kUntouched) {}

    // The decoder gets a pointer past the leading guard. Nothing is reset here, so a second call
    // draws over the result of the first.
    std::string Decode(CinepakDecoder& context, const Bytes& frame) {
        return testing::DecodeOutcome(context, frame.data(), frame.size(),
                               words_.data() + kGuard, width_, height_);
    }
    // There is no range check: an x of width_ or more reads the next row or the trailing guard.
    uint32_t At(int x, int y) const { return words_[kGuard + y * width_ + x]; }
    std::vector<uint32_t> Row(int y) const {
        const auto begin = words_.begin() + static_cast<std::ptrdiff_t>(kGuard + y * width_);
        return {begin, begin + width_};
    }
    // Looks at the guards too, so it is stricter than checking the picture's own pixels.
    bool Untouched() const {
        return std::all_of(words_.begin(), words_.end(),
                           [](uint32_t w) { return w == kUntouched; });
    }
    bool GuardsIntact() const {
        const auto intact = [](uint32_t w) { return w == kUntouched; };
        return std::all_of(words_.begin(), words_.begin() + kGuard, intact) &&
               std::all_of(words_.end() - kGuard, words_.end(), intact);
    }
    // The colour of the 4x4 block at (bx, by) in blocks, or kUntouched when it is not flat.
    uint32_t FlatBlock(int bx, int by) const {
        // The whole block must lie inside the picture, as At does not clip. A result of kUntouched
        // can mean either a mixed block or one that was not drawn.
        const uint32_t first = At(bx * 4, by * 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if (At(bx * 4 + x, by * 4 + y) != first) return kUntouched;
        return first;
    }

private:
    int32_t width_, height_;
    std::vector<uint32_t> words_;
};

// One strip of height 4 over a `width`-wide picture.
Bytes OneStripFrame(uint16_t width, std::initializer_list<Bytes> chunks) {
    // The strip's right edge is the picture's width, while its height is fixed at one row of
    // blocks.
    return CvidFrame(1, {CvidStrip(4, width, chunks)});
}

Bytes FlatGrey(uint8_t level) {
    return GreyEntry(level, level, level, level);
}

TEST(Cinepak, ColourEntriesBecomeOutputWordsWhenLoaded) {
    struct Case {
        Bytes entry;
        uint16_t chunk;
        std::array<uint32_t, 4> words;
    };
    const auto all = [](uint32_t word) { return std::array<uint32_t, 4>{word, word, word, word}; };
    // Each expected word follows from y, u and v. For u = 3, green is 128 - 2 = 126 (7E) and blue
    // 128 + 6 = 134 (86). For u = -128 and v = 127, red clamps to 255, green is 128 + 64 - 127 =
    // 65 (41) and blue clamps to 0.
    const Case cases[] = {
        {ColourEntry(128, 128, 128, 128, 0, 0), 0x2200, all(0x808080)},
        // Blue = y + 2u clamps at 255; green = y - ((u + 1) >> 1) - v.
        {ColourEntry(128, 128, 128, 128, 127, 0), 0x2200, all(0x8040FF)},
        // Red = y + 2v clamps at 0, green at 255.
        {ColourEntry(128, 128, 128, 128, 0, -128), 0x2200, all(0x00FF80)},
        // The shift rounds towards minus infinity: u = -1 leaves green alone, u = -2 adds one.
        {ColourEntry(128, 128, 128, 128, -1, 0), 0x2200, all(0x80807E)},
        {ColourEntry(128, 128, 128, 128, -2, 0), 0x2200, all(0x80817C)},
        {ColourEntry(128, 128, 128, 128, 3, 0), 0x2200, all(0x807E86)},
        {ColourEntry(128, 128, 128, 128, -128, 127), 0x2200, all(0xFF4100)},
        {ColourEntry(10, 20, 30, 40, 0, 0), 0x2200, {Grey(10), Grey(20), Grey(30), Grey(40)}},
        {GreyEntry(10, 20, 30, 40), 0x2600, {Grey(10), Grey(20), Grey(30), Grey(40)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "u/v case with first word " << std::hex << c.words[0]);
        // A new decoder for each case keeps an entry loaded by the case before from hiding a
        // failed load.
        CinepakDecoder context;
        Picture picture(4, 4);
        // The codebook chunk has to come before the block chunk that uses it. The single byte of
        // 0x3200 is the index of the entry to draw.
        ASSERT_EQ(picture.Decode(context, OneStripFrame(4, {CvidChunk(c.chunk, c.entry),
                                                            CvidChunk(0x3200, {0})})),
                  kDecoded);
        // A V1 block enlarges each of the entry's four pixels to 2x2.
        const auto& w = c.words;
        EXPECT_EQ(picture.Row(0), (std::vector<uint32_t>{w[0], w[0], w[1], w[1]}));
        EXPECT_EQ(picture.Row(1), (std::vector<uint32_t>{w[0], w[0], w[1], w[1]}));
        EXPECT_EQ(picture.Row(2), (std::vector<uint32_t>{w[2], w[2], w[3], w[3]}));
        EXPECT_EQ(picture.Row(3), (std::vector<uint32_t>{w[2], w[2], w[3], w[3]}));
    }
}

TEST(Cinepak, KeyBlocksFollowTheirFlagBits) {
    CinepakDecoder context;
    Picture picture(8, 4);
    // The V4 and V1 codebooks are separate: index 0 means 1, 2, 3, 4 here and 100, 110, 120, 130
    // in the V1 book, so a mix-up shows in the pixels.
    const Bytes v4 = Join({GreyEntry(1, 2, 3, 4), GreyEntry(5, 6, 7, 8), GreyEntry(9, 10, 11, 12),
                           GreyEntry(13, 14, 15, 16)});
    // Flag bits 1, 0: a V4 block from entries 2, 0, 3, 1, then a V1 block from entry 0.
    const Bytes blocks = Join({Be32(0x80000000), {2, 0, 3, 1}, {0}});
    ASSERT_EQ(
        picture.Decode(context, OneStripFrame(8, {CvidChunk(0x2400, v4),
                                                  CvidChunk(0x2600, GreyEntry(100, 110, 120, 130)),
                                                  CvidChunk(0x3000, blocks)})),
        kDecoded);
    // The four V4 indices fill the quadrants left to right, then top to bottom. Entry 2 gives 9,
    // 10 over 11, 12 at the top left, and entry 1 gives 5, 6 over 7, 8 at the bottom right.
    const uint32_t expected[4][8] = {
        {9, 10, 1, 2, 100, 100, 110, 110},
        {11, 12, 3, 4, 100, 100, 110, 110},
        {13, 14, 5, 6, 120, 120, 130, 130},
        {15, 16, 7, 8, 120, 120, 130, 130},
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(picture.At(x, y), Grey(expected[y][x])) << x << "," << y;
    EXPECT_TRUE(picture.GuardsIntact());
}

TEST(Cinepak, ChangedBlocksReplaceOnlyFlaggedBlocks) {
    // V1 entries 0 to 2 are 50, 60 and 70 and V4 entry 0 is 80, so a block's grey tells which book
    // and entry it came from.
    const Bytes books = Join({CvidChunk(0x2600, Join({FlatGrey(50), FlatGrey(60), FlatGrey(70)})),
                              CvidChunk(0x2400, FlatGrey(80))});
    {
        CinepakDecoder context;
        Picture picture(12, 4);
        // The first frame paints all three blocks with 50, which is what a kept block must still
        // show after the second.
        ASSERT_EQ(picture.Decode(context, OneStripFrame(12, {books, CvidChunk(0x3200, {0, 0, 0})})),
                  kDecoded);
        // Bits: keep; replace, V1; replace, V4.
        const Bytes blocks = Join({Be32(0x58000000), {1}, {0, 0, 0, 0}});
        // 0x58000000 begins with the bits 0, 1 0, 1 1. A kept block uses one bit and no index, a
        // replaced one uses two bits and then one index (V1) or four (V4).
        ASSERT_EQ(picture.Decode(context, OneStripFrame(12, {CvidChunk(0x3100, blocks)})), kDecoded);
        EXPECT_EQ(picture.FlatBlock(0, 0), Grey(50));
        EXPECT_EQ(picture.FlatBlock(1, 0), Grey(60));
        EXPECT_EQ(picture.FlatBlock(2, 0), Grey(80));
    }
    {
        CinepakDecoder context;
        Picture picture(33 * 4, 4);
        // A row of 33 blocks needs more flag bits than one 32-bit word holds, which forces the
        // decoder to fetch a second word.
        ASSERT_EQ(
            picture.Decode(context, OneStripFrame(132, {books, CvidChunk(0x3200, Bytes(33, 0))})),
            kDecoded);
        // 31 blocks kept; block 31's replace bit is the word's last, so its kind (V4) is the
        // next word's first bit; block 32 is replaced by a V1 block.
        const Bytes blocks = Join({Be32(0x00000001), Be32(0xC0000000), {0, 0, 0, 0}, {2}});
        // The second flag word stands before the indices, since block 31 needs its kind bit before
        // it can read any index. The bits 1, 1, 0 of that word mean V4 for block 31, then replace
        // and V1 for block 32.
        ASSERT_EQ(picture.Decode(context, OneStripFrame(132, {CvidChunk(0x3100, blocks)})), kDecoded);
        for (int b = 0; b < 31; ++b) EXPECT_EQ(picture.FlatBlock(b, 0), Grey(50)) << b;
        EXPECT_EQ(picture.FlatBlock(31, 0), Grey(80));
        EXPECT_EQ(picture.FlatBlock(32, 0), Grey(70));
    }
    {
        // Kept blocks end at the strip's bottom: the next strip goes on from there.
        CinepakDecoder context;
        Picture picture(8, 8);
        const Bytes all50 = CvidChunk(0x3200, {0, 0});
        // Both strips claim rows 0 to 4, yet the second is drawn below the first. It has no
        // codebook chunk and draws with the entries loaded in the first.
        ASSERT_EQ(picture.Decode(context, CvidFrame(2, {CvidStrip(4, 8, {books, all50}),
                                                        CvidStrip(4, 8, {all50})})),
                  kDecoded);
        // The 30 bits left over in this word are dropped at the strip's end; the next strip's
        // chunk starts with a flag word of its own.
        const Bytes keepAll = CvidChunk(0x3100, Be32(0));
        // The bits 0, 1 0 keep the left block and replace the right one from V1 entry 1, which is
        // 60.
        const Bytes keepThenV1 = CvidChunk(0x3100, Join({Be32(0x40000000), {1}}));
        ASSERT_EQ(picture.Decode(context, CvidFrame(2, {CvidStrip(4, 8, {keepAll}),
                                                        CvidStrip(4, 8, {keepThenV1})})),
                  kDecoded);
        EXPECT_EQ(picture.FlatBlock(0, 0), Grey(50));
        EXPECT_EQ(picture.FlatBlock(1, 0), Grey(50));
        EXPECT_EQ(picture.FlatBlock(0, 1), Grey(50));
        EXPECT_EQ(picture.FlatBlock(1, 1), Grey(60));
    }
}

TEST(Cinepak, SelectiveUpdatesLoadOnlyFlaggedEntries) {
    CinepakDecoder context;
    Picture picture(16, 4);
    // Draws entries 0 to 3 side by side, so block n shows what entry n holds.
    const Bytes draw = CvidChunk(0x3200, {0, 1, 2, 3});
    const Bytes grey = Join({FlatGrey(10), FlatGrey(20), FlatGrey(30), FlatGrey(40)});
    ASSERT_EQ(picture.Decode(context, OneStripFrame(16, {CvidChunk(0x2600, grey), draw})), kDecoded);

    // Grey selective update of entries 1 and 3.
    const Bytes greyUpdate = Join({Be32(0x50000000), FlatGrey(21), FlatGrey(41)});
    // The draw chunk is sent again because loading an entry does not repaint blocks already drawn
    // with it.
    ASSERT_EQ(picture.Decode(context, OneStripFrame(16, {CvidChunk(0x2700, greyUpdate), draw})), kDecoded);
    EXPECT_EQ(picture.FlatBlock(0, 0), Grey(10));
    EXPECT_EQ(picture.FlatBlock(1, 0), Grey(21));
    EXPECT_EQ(picture.FlatBlock(2, 0), Grey(30));
    EXPECT_EQ(picture.FlatBlock(3, 0), Grey(41));

    // Colour selective update: entry 2 in the first word, entry 33 in the second.
    const Bytes colourUpdate = Join({Be32(0x20000000), ColourEntry(90, 90, 90, 90, 0, 0),
                                     Be32(0x40000000), ColourEntry(99, 99, 99, 99, 0, 0)});
    // A flag word covers 32 entries and is followed by its own entries before the next word comes.
    // Bit 1 of the second word is therefore entry 32 + 1 = 33, which the fourth block now draws.
    const Bytes draw33 = CvidChunk(0x3200, {0, 1, 2, 33});
    ASSERT_EQ(picture.Decode(context, OneStripFrame(16, {CvidChunk(0x2300, colourUpdate), draw33})),
              kDecoded);
    // Entries 0 and 1 were not flagged, so they keep the grey values loaded earlier although this
    // update is in colour.
    EXPECT_EQ(picture.FlatBlock(0, 0), Grey(10));
    EXPECT_EQ(picture.FlatBlock(1, 0), Grey(21));
    EXPECT_EQ(picture.FlatBlock(2, 0), Grey(90));
    EXPECT_EQ(picture.FlatBlock(3, 0), Grey(99));
}

TEST(Cinepak, SelectiveUpdateStopsWhenTheEntriesRunOut) {
    // Every flag bit set, but the payload (and the data) holds a single entry.
    CinepakDecoder context;
    Picture picture(4, 4);
    // Flags announce 32 entries and the chunk has room for one. Running out at the chunk's end
    // counts as a normal finish, not as data cut short.
    const Bytes update = Join({Be32(0xFFFFFFFF), GreyEntry(1, 2, 3, 4)});
    ASSERT_EQ(picture.Decode(context, OneStripFrame(4, {CvidChunk(0x2500, update)})), kDecoded);
    // A codebook load on its own draws nothing.
    EXPECT_TRUE(picture.Untouched());
    const Bytes v4Block = Join({Be32(0x80000000), {0, 0, 0, 0}});
    ASSERT_EQ(picture.Decode(context, OneStripFrame(4, {CvidChunk(0x3000, v4Block)})), kDecoded);
    // Entry 0 fills the four quadrants, so its upper pair repeats across row 0 and its lower pair
    // across row 3.
    EXPECT_EQ(picture.Row(0), (std::vector<uint32_t>{Grey(1), Grey(2), Grey(1), Grey(2)}));
    EXPECT_EQ(picture.Row(3), (std::vector<uint32_t>{Grey(3), Grey(4), Grey(3), Grey(4)}));
}

TEST(Cinepak, StripsStartWithTheCodebooksOfTheStripBefore) {
    CinepakDecoder context;
    Picture picture(4, 8);
    // Strip 1 draws with strip 0's entry 0 and loads an entry 1 of its own.
    const Bytes first =
        CvidFrame(2, {
                         CvidStrip(4, 4, {CvidChunk(0x2600, FlatGrey(50)), CvidChunk(0x3200, {0})}),
                         CvidStrip(4, 4,
                                   {CvidChunk(0x2200, Join({ColourEntry(0, 0, 0, 0, 0, 0),
                                                            ColourEntry(77, 77, 77, 77, 0, 0)}))}),
                     });
    ASSERT_EQ(picture.Decode(context, first), kDecoded);
    EXPECT_EQ(picture.FlatBlock(0, 0), Grey(50));
    // The second strip has a codebook chunk but no block chunk, so its rows stay as they were.
    EXPECT_EQ(picture.FlatBlock(0, 1), kUntouched);

    // Next frame: strip 0 keeps what it ended with (entry 1 still zero), strip 1 again
    // starts from strip 0's, including the entry 0 just loaded.
    const Bytes second =
        CvidFrame(2, {
                         CvidStrip(4, 4, {CvidChunk(0x2600, FlatGrey(90)), CvidChunk(0x3200, {1})}),
                         CvidStrip(4, 4, {CvidChunk(0x3200, {0})}),
                     });
    ASSERT_EQ(picture.Decode(context, second), kDecoded);
    // Entry 1 of the first strip was not loaded and is still zero. Had the second strip's codebook
    // leaked back into the first, this block would show 77.
    EXPECT_EQ(picture.FlatBlock(0, 0), 0u);
    // The second strip's own entry 0 was 0 after the first frame. It shows 90 because it starts
    // over from the first strip's codebook.
    EXPECT_EQ(picture.FlatBlock(0, 1), Grey(90));
}

TEST(Cinepak, OtherChunksAreSkippedBySize) {
    CinepakDecoder context;
    Picture picture(4, 4);
    // A 3DO-style chunk before the strip, and an unknown chunk whose bytes look like a
    // codebook load and blocks.
    const Bytes frame = CvidFrame(
        1,
        {
            {0xFE, 0x00, 0x00, 0x06, 0x00, 0x00},
            CvidStrip(4, 4,
                      {CvidChunk(0x2600, FlatGrey(33)),
                       CvidChunk(0x2800, CvidChunk(0x2600, FlatGrey(99))), CvidChunk(0x3200, {0})}),
        });
    // The leading 6-byte chunk does not count towards the announced single strip. Walking into the
    // 0x2800 chunk instead of over it would load 99 into entry 0.
    ASSERT_EQ(picture.Decode(context, frame), kDecoded);
    EXPECT_EQ(picture.FlatBlock(0, 0), Grey(33));
}

TEST(Cinepak, BlocksAreClippedToThePicture) {
    const Bytes books = CvidChunk(0x2600, Join({GreyEntry(1, 2, 3, 4), GreyEntry(5, 6, 7, 8)}));
    {
        // Strip of height 8 over a picture of height 6: the second block row keeps two rows.
        CinepakDecoder context;
        Picture picture(4, 6);
        ASSERT_EQ(picture.Decode(
                      context, CvidFrame(1, {CvidStrip(8, 4, {books, CvidChunk(0x3200, {0, 1})})})),
                  kDecoded);
        // Row 3 is the last row of the first block and shows the lower half of entry 0. Rows 4 and
        // 5 show the upper half of entry 1, and its lower half would fall into the trailing guard.
        EXPECT_EQ(picture.Row(3), (std::vector<uint32_t>{Grey(3), Grey(3), Grey(4), Grey(4)}));
        EXPECT_EQ(picture.Row(4), (std::vector<uint32_t>{Grey(5), Grey(5), Grey(6), Grey(6)}));
        EXPECT_EQ(picture.Row(5), (std::vector<uint32_t>{Grey(5), Grey(5), Grey(6), Grey(6)}));
        EXPECT_TRUE(picture.GuardsIntact());
    }
    {
        // Width 6: the second block keeps its left two columns; nothing wraps into the next row.
        CinepakDecoder context;
        Picture picture(6, 4);
        // The block count rounds up, so a width of 6 takes two blocks and two indices.
        ASSERT_EQ(picture.Decode(context, OneStripFrame(6, {books, CvidChunk(0x3200, {0, 1})})), kDecoded);
        EXPECT_EQ(picture.Row(0),
                  (std::vector<uint32_t>{Grey(1), Grey(1), Grey(2), Grey(2), Grey(5), Grey(5)}));
        // If the second block were not cut at the right edge, its upper row would run into columns
        // 0 and 1 here and leave 6 in place of 1.
        EXPECT_EQ(picture.Row(1),
                  (std::vector<uint32_t>{Grey(1), Grey(1), Grey(2), Grey(2), Grey(5), Grey(5)}));
        EXPECT_EQ(picture.Row(3),
                  (std::vector<uint32_t>{Grey(3), Grey(3), Grey(4), Grey(4), Grey(7), Grey(7)}));
        EXPECT_TRUE(picture.GuardsIntact());
    }
}

TEST(Cinepak, OddPictureSizesWriteNothingOutside) {
    struct Case {
        int32_t width, height;
    };
    // The first two sizes are smaller than a block or not a multiple of 4. The others have no
    // pixels, and the decoder is expected to accept the frame and write nothing.
    const Case cases[] = {{1, 1}, {3, 5}, {0, 4}, {4, 0}, {-4, 4}, {4, -4}};
    const Bytes v4 =
        Join({CvidChunk(0x2400, GreyEntry(1, 2, 3, 4)),
              CvidChunk(0x3000, Join({Be32(0xC0000000), {0, 0, 0, 0}, {0, 0, 0, 0}}))});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        CinepakDecoder context;
        Picture picture(c.width, c.height);
        EXPECT_EQ(picture.Decode(
                      context, CvidFrame(1, {CvidStrip(8, static_cast<uint16_t>(c.width), {v4})})),
                  kDecoded);
        EXPECT_TRUE(picture.GuardsIntact());
        // Without pixels, At(0, 0) would read a guard word.
        if (c.width > 0 && c.height > 0) {
            EXPECT_EQ(picture.At(0, 0), Grey(1));
        }
    }
}

TEST(Cinepak, TooManyStripsChangesNothing) {
    CinepakDecoder context;
    Picture picture(4, 4);
    EXPECT_EQ(picture.Decode(context, CvidFrame(9600, {})), kTooManyStrips);
    EXPECT_EQ(picture.Decode(context, CvidFrame(0xFFFF, {})), kTooManyStrips);
    // The refusal comes before the decoder takes up the announced strips, so its count is still 0.
    EXPECT_EQ(context.stripCount(), 0u);
    EXPECT_TRUE(picture.Untouched());
    // No strips at all is a valid frame that draws nothing.
    EXPECT_EQ(picture.Decode(context, CvidFrame(0, {})), kDecoded);
    EXPECT_TRUE(picture.Untouched());
}

TEST(Cinepak, MostStripsAreAcceptedAndTheDataDecides) {
    CinepakDecoder context;
    Picture picture(4, 4);
    // 9599 is the largest count accepted. The frame then fails because it holds one strip out of
    // those announced, but the decoder has already taken up the count.
    EXPECT_EQ(picture.Decode(context, CvidFrame(9599, {CvidStrip(4, 4, {})})), kCutShort);
    EXPECT_EQ(context.stripCount(), 9599u);
    // Codebooks stay for the stream: a one-strip frame still decodes.
    EXPECT_EQ(picture.Decode(context, OneStripFrame(4, {CvidChunk(0x2600, FlatGrey(7)),
                                                        CvidChunk(0x3200, {0})})),
              kDecoded);
    EXPECT_EQ(picture.FlatBlock(0, 0), Grey(7));
    // A frame with fewer strips does not lower the count.
    EXPECT_EQ(context.stripCount(), 9599u);
}

TEST(Cinepak, StripCoordinatesFailOnlyWhenAllFourAreWrong) {
    struct Case {
        uint16_t top, left, bottom, right;
        std::string_view result;
    };
    // On a 4 x 4 picture the first case has all four values out of place. The others each correct
    // a single one of them, which is enough to be accepted.
    const Case cases[] = {
        {4, 4, 8, 8, kBadStrip}, {0, 4, 8, 8, kDecoded}, {4, 0, 8, 8, kDecoded}, {4, 4, 4, 8, kDecoded}, {4, 4, 8, 4, kDecoded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.top << "," << c.left << "," << c.bottom << "," << c.right);
        CinepakDecoder context;
        Picture picture(4, 4);
        const Bytes frame = CvidFrame(
            1,
            {CvidStrip(c.bottom, c.right, {CvidChunk(0x2600, FlatGrey(9)), CvidChunk(0x3200, {0})},
                       c.top, c.left)});
        EXPECT_EQ(picture.Decode(context, frame), c.result);
        // The accepted strips draw at the top left whatever their top and left say. With top and
        // bottom both 4 the block still appears, so the height comes from bottom alone.
        EXPECT_EQ(picture.FlatBlock(0, 0), c.result == kDecoded ? Grey(9) : kUntouched);
    }
}

TEST(Cinepak, DataEndingEarlyIsRefusedAndKeepsWhatWasDrawn) {
    const Bytes frame = CvidFrame(
        2,
        {
            CvidStrip(4, 4,
                      {CvidChunk(0x2200, ColourEntry(9, 9, 9, 9, 0, 0)), CvidChunk(0x3200, {0})}),
            CvidStrip(4, 4,
                      {CvidChunk(0x2100, Join({Be32(0x80000000), ColourEntry(1, 1, 1, 1, 0, 0)})),
                       CvidChunk(0x3000, Join({Be32(0x80000000), {0, 0, 0, 0}}))}),
        });
    // Subtracts the second strip's header (12) and its two chunks (14 and 12) from the 75 bytes,
    // which puts its start at 37.
    const std::size_t secondStrip = frame.size() - 12 - 14 - 12;
    // Tries every length short of the full frame, while the frame header goes on announcing 75
    // bytes.
    for (std::size_t length = 0; length < frame.size(); ++length) {
        SCOPED_TRACE(length);
        CinepakDecoder context;
        Picture picture(4, 8);
        const Bytes cut(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(picture.Decode(context, cut), kCutShort);
        // At 36 bytes the first strip lacks its last index byte and draws nothing; from 37 on it
        // is complete and its block stays although the frame is refused.
        EXPECT_EQ(picture.FlatBlock(0, 0), length >= secondStrip ? Grey(9) : kUntouched);
        EXPECT_EQ(picture.FlatBlock(0, 1), kUntouched);
    }
    CinepakDecoder context;
    Picture picture(4, 8);
    // The uncut frame decodes, so the missing bytes alone caused the refusals above.
    EXPECT_EQ(picture.Decode(context, frame), kDecoded);
    EXPECT_EQ(picture.FlatBlock(0, 1), Grey(1));
}

TEST(Cinepak, ChunkSizesThatCannotBeWalkedAreRefused) {
    const Bytes draw = CvidChunk(0x3200, {0});
    // A size of zero would give no step forward to the next chunk. In the last case the chunk
    // claims 256 bytes of a frame that has 31.
    const Bytes cases[] = {
        // A chunk of size zero before the strip, and inside it.
        CvidFrame(1, {{0xFE, 0x00, 0x00, 0x00}, CvidStrip(4, 4, {draw})}),
        CvidFrame(1, {CvidStrip(4, 4, {{0x28, 0x00, 0x00, 0x00}, draw})}),
        // A chunk before the strip that reaches past the data.
        CvidFrame(1, {{0xFE, 0x00, 0x01, 0x00}, CvidStrip(4, 4, {draw})}),
    };
    for (const Bytes& frame : cases) {
        CinepakDecoder context;
        Picture picture(4, 4);
        EXPECT_EQ(picture.Decode(context, frame), kCutShort);
        // The bad chunk comes before the draw chunk in each case, so no block is reached.
        EXPECT_TRUE(picture.Untouched());
    }
}

TEST(Cinepak, DamagedFramesNeverReachOutside) {
    // Three strips of three blocks mix full and selective loads in colour and grey with the three
    // block chunk types, so random changes can hit many decoding paths.
    const Bytes good = CvidFrame(
        3, {
               {0xFE, 0x00, 0x00, 0x06, 0x00, 0x00},
               CvidStrip(
                   4, 12,
                   {CvidChunk(0x2000, Join({ColourEntry(1, 2, 3, 4, 5, 6),
                                            ColourEntry(7, 8, 9, 10, -1, -2)})),
                    CvidChunk(0x2200, ColourEntry(11, 12, 13, 14, 15, 16)),
                    CvidChunk(0x3000, Join({Be32(0xA0000000), {0, 1, 1, 0}, {0}, {1, 1, 1, 1}}))}),
               CvidStrip(4, 12,
                         {CvidChunk(0x2500, Join({Be32(0xC0000000), GreyEntry(1, 2, 3, 4),
                                                  GreyEntry(5, 6, 7, 8)})),
                          CvidChunk(0x3100, Join({Be32(0xB6000000), {0}, {1, 0, 1, 0}, {0}}))}),
               CvidStrip(4, 12,
                         {CvidChunk(0x2700, Join({Be32(0x80000000), GreyEntry(9, 9, 9, 9)})),
                          CvidChunk(0x3200, {0, 0, 0})}),
           });
    // The fixed seed makes every run produce the same damage, so a failing round can be repeated.
    // An added or removed draw shifts all later rounds.
    std::mt19937 random(1234);
    // One context throughout, so damaged frames also meet codebooks left by earlier ones.
    CinepakDecoder context;
    for (int round = 0; round < 3000; ++round) {
        Bytes frame = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            frame[random() % frame.size()] = static_cast<uint8_t>(random());
        // The extra 1 lets the frame keep its full length as well as shrink, down to no bytes at
        // all.
        frame.resize(random() % (frame.size() + 1));
        // Sides run from 0 to 13 while the strips are made for a width of 12, so pictures come out
        // empty, smaller and larger than the frame expects.
        const int32_t width = static_cast<int32_t>(random() % 14);
        const int32_t height = static_cast<int32_t>(random() % 14);
        Picture picture(width, height);
        const std::string result = picture.Decode(context, frame);
        // Damage may go unnoticed or be refused for one of the known causes; any other text fails.
        EXPECT_TRUE(result == kDecoded || result == kTooManyStrips || result == kCutShort || result == kBadStrip) << result;
        EXPECT_TRUE(picture.GuardsIntact()) << round;
    }
}

}  // namespace
}  // namespace tarnwick
