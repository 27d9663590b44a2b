// Streamed cel animations: frames by channel, their control blocks and their durations.

#include "stream/sanm.h"

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "formats/cel_builder.h"
#include "formats/cel_picture.h"
#include "stream/chunk_walker.h"
#include "stream/stream_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::Be32;
using testing::Bytes;
using testing::Join;
using testing::StreamChunk;
using testing::Tag;

Bytes Sanm(uint32_t time, uint32_t channel, std::string_view subtype, const Bytes& fields) {
    return StreamChunk("SANM", Join({Be32(time), Be32(channel), Tag(subtype), fields}));
}

Bytes Header(uint32_t time, uint32_t channel, int32_t frames, int32_t fps) {
    return Sanm(time, channel, "AHDR", Join({Be32(0), Be32(3), Be32(static_cast<uint32_t>(frames)), Be32(static_cast<uint32_t>(fps))}));
}

// A control block for a 1 x 1 uncoded 16-bit unpacked cel of width `width`.
Bytes Ccb(uint32_t time, uint32_t channel, int32_t width = 1) {
    Bytes words;
    const uint32_t values[17] = {testing::kPreambleInCcb, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 static_cast<uint32_t>(testing::DepthCode(16)) | testing::kUncoded, 0,
                                 static_cast<uint32_t>(width), 1};
    for (uint32_t v : values) words = Join({words, Be32(v)});
    return Sanm(time, channel, "ACCB", words);
}

// A frame whose pixels are `width` copies of `colour`, padded to the two words a row takes.
Bytes Frame(uint32_t time, uint32_t channel, uint16_t colour, uint32_t duration = 0, int32_t width = 1) {
    Bytes pixels;
    for (int32_t i = 0; i < std::max(width, 4); ++i)
        pixels = Join({pixels, {static_cast<uint8_t>(i < width ? colour >> 8 : 0), static_cast<uint8_t>(i < width ? colour : 0)}});
    return Sanm(time, channel, "FRME", Join({Be32(duration), StreamChunk("PDAT", pixels)}));
}

struct Opened {
    testing::TempDir dir;
    File file;
    Result<SanmStream> stream = MakeError(ErrorCode::BadData, "not read");
};

void Read(Opened& o, const Bytes& bytes) {
    o.file = File::OpenRead(o.dir.Write("a.sanim", bytes));
    o.stream = ReadSanm(o.file, static_cast<int64_t>(bytes.size()));
}

uint32_t Colour(Opened& o, const SanmFrame& f) {
    Result<FileImage> cel = SanmFrameCel(o.file, *o.stream, f);
    if (!cel) return 0xDEADBEEF;
    Result<Picture> p = PictureOfCel(*cel);
    return p ? p->pixels()[0] : 0xDEADBEEF;
}

TEST(Sanm, ChannelsKeepTheirOwnFramesBlocksAndPace) {
    Opened o;
    Read(o, Join({StreamChunk("SHDR", Bytes(12, 0)), Header(100, 3, 2, 4), Ccb(100, 3), Frame(100, 3, 0x7C00),
                  Header(120, 0, 3, 2), Ccb(120, 0, 2), Frame(120, 0, 0x03E0),
                  StreamChunk("FILL", Bytes(8, 0)),
                  Frame(200, 3, 0x001F, 30), Frame(240, 0, 0x7FFF, 0, 2), Frame(300, 0, 0x03E0)}));
    ASSERT_TRUE(o.stream) << o.stream.error().Message();
    const SanmStream& s = *o.stream;
    ASSERT_EQ(s.channels.size(), 2u);
    EXPECT_EQ(s.FrameCount(), 5u);
    EXPECT_EQ(s.width, 1);  // the first frame's block: channel 3's
    const SanmChannel& c3 = s.channels[0];
    const SanmChannel& c0 = s.channels[1];
    EXPECT_EQ(c3.channel, 3u);
    EXPECT_EQ(c3.declaredFrames, 2);
    EXPECT_EQ(c3.framesPerSecond, 4);
    EXPECT_EQ(c0.channel, 0u);
    ASSERT_EQ(c3.frames.size(), 2u);
    ASSERT_EQ(c0.frames.size(), 3u);
    // Durations: to the channel's next frame; the frame's own field when set; at the end
    // one second over the rate (44100 / 184 ticks a second).
    EXPECT_EQ(c3.frames[0].duration, 100u);
    EXPECT_EQ(c3.frames[1].duration, 30u);
    EXPECT_EQ(c0.frames[0].duration, 120u);
    EXPECT_EQ(c0.frames[1].duration, 60u);
    EXPECT_EQ(c0.frames[2].duration, 120u);
    EXPECT_EQ(Colour(o, c3.frames[0]), Rgb555To888(0x7C00));
    EXPECT_EQ(Colour(o, c3.frames[1]), Rgb555To888(0x001F));
    EXPECT_EQ(Colour(o, c0.frames[2]), Rgb555To888(0x03E0));
    // Channel 0's block is two pixels wide.
    Result<Picture> wide = PictureOfCel(*SanmFrameCel(o.file, s, c0.frames[1]));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width(), 2);
    EXPECT_EQ(wide->pixels()[1], Rgb555To888(0x7FFF));
}

TEST(Sanm, ANewBlockHoldsFromItsFrameOn) {
    Opened o;
    Read(o, Join({Ccb(0, 0, 1), Frame(0, 0, 0x7C00), Ccb(10, 0, 3), Frame(10, 0, 0x7C00, 0, 3)}));
    ASSERT_TRUE(o.stream);
    const SanmChannel& c = o.stream->channels[0];
    EXPECT_EQ(PictureOfCel(*SanmFrameCel(o.file, *o.stream, c.frames[0]))->width(), 1);
    EXPECT_EQ(PictureOfCel(*SanmFrameCel(o.file, *o.stream, c.frames[1]))->width(), 3);
}

TEST(Sanm, StreamsWithoutPlayableFramesAreNotAnimations) {
    const Bytes cases[] = {
        Join({StreamChunk("SHDR", Bytes(12, 0)), StreamChunk("FILL", Bytes(8, 0))}),
        Join({Header(0, 0, 1, 1), Frame(0, 0, 0x7C00)}),  // no control block
        Join({Ccb(0, 1), Frame(0, 0, 0x7C00)}),            // the block is another channel's
    };
    for (const Bytes& bytes : cases) {
        Opened o;
        Read(o, bytes);
        ASSERT_FALSE(o.stream);
        EXPECT_EQ(o.stream.error().code, ErrorCode::NotThisKind);
    }
}

TEST(Sanm, AStreamCutShortKeepsTheFramesBeforeTheCut) {
    Bytes bytes = Join({Ccb(0, 0), Frame(0, 0, 0x7C00), Frame(5, 0, 0x001F)});
    bytes.resize(bytes.size() - 3);
    Opened o;
    Read(o, bytes);
    ASSERT_TRUE(o.stream);
    EXPECT_EQ(o.stream->FrameCount(), 1u);
}

}  // namespace
}  // namespace tarnwick
