// Streamed cel animations: frames by channel, their control blocks and their durations.

#include "stream/sanm.h"

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "formats/cel_builder.h"
#include "formats/cel_picture.h"
#include "stream/chunk_walker.h"
#include "stream/animation_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::Bytes;
using testing::Join;
using testing::SanmCcb;
using testing::SanmFrameChunk;
using testing::SanmHeader;
using testing::StreamChunk;

struct Opened {
    // Members are destroyed in reverse order, so the source is let go before the folder that holds
    // its file is removed.
    testing::TempDir dir;
    std::shared_ptr<ByteSource> source;
    // Starts as an error, so a test that forgets to call Read fails at its first check of the
    // stream.
    Result<SanmStream> stream = MakeError(ErrorCode::BadData, "not read");
};

// The source is kept beside the result because SanmFrameCel goes back to it for a frame's data
// after the stream has been read.
void Read(Opened& o, const Bytes& bytes) {
    o.source = OpenFileSource(o.dir.Write("a.sanim", bytes)).value();
    o.stream = ReadSanm(*o.source);
}

// Takes one frame the whole way, from stream to cel to picture, and returns its first pixel. If
// either step fails it returns 0xDEADBEEF, so the failure shows up as a wrong colour in the
// comparison.
uint32_t Colour(Opened& o, const SanmFrame& f) {
    Result<FileImage> cel = SanmFrameCel(*o.source, *o.stream, f);
    if (!cel) return 0xDEADBEEF;
    Result<Picture> p = PictureOfCel(*cel);
    return p ? p->pixels()[0] : 0xDEADBEEF;
}

// The two channels are interleaved. Channel 3 comes first in the file and is therefore
// channels[0]: the list follows first appearance, not the channel number. The FILL chunk in
// between must disturb neither channel.
TEST(Sanm, ChannelsKeepTheirOwnFramesBlocksAndPace) {
    Opened o;
    Read(o, Join({StreamChunk("SHDR", Bytes(12, 0)), SanmHeader(100, 3, 2, 4), SanmCcb(100, 3), SanmFrameChunk(100, 3, 0x7C00),
                  SanmHeader(120, 0, 3, 2), SanmCcb(120, 0, 2), SanmFrameChunk(120, 0, 0x03E0),
                  StreamChunk("FILL", Bytes(8, 0)),
                  SanmFrameChunk(200, 3, 0x001F, 30), SanmFrameChunk(240, 0, 0x7FFF, 0, 2), SanmFrameChunk(300, 0, 0x03E0)}));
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
    // Without its own field of 30, this last frame would get 44100 / 184 / 4, about 60 ticks.
    EXPECT_EQ(c3.frames[1].duration, 30u);
    // Channel 0's frames stand at 120, 240 and 300, so the first two last 120 and 60 ticks. The
    // third has no successor and gets 239.7 / 2, rounded to 120.
    EXPECT_EQ(c0.frames[0].duration, 120u);
    EXPECT_EQ(c0.frames[1].duration, 60u);
    EXPECT_EQ(c0.frames[2].duration, 120u);
    EXPECT_EQ(Colour(o, c3.frames[0]), Rgb555To888(0x7C00));
    EXPECT_EQ(Colour(o, c3.frames[1]), Rgb555To888(0x001F));
    EXPECT_EQ(Colour(o, c0.frames[2]), Rgb555To888(0x03E0));
    // Channel 0's block is two pixels wide.
    Result<Picture> wide = PictureOfCel(*SanmFrameCel(*o.source, s, c0.frames[1]));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width(), 2);
    EXPECT_EQ(wide->pixels()[1], Rgb555To888(0x7FFF));
}

// Both blocks belong to channel 0. The first frame stays one pixel wide although a three-pixel
// block follows, so a frame must keep the block in force where it stands, not the channel's
// latest.
TEST(Sanm, ANewBlockHoldsFromItsFrameOn) {
    Opened o;
    Read(o, Join({SanmCcb(0, 0, 1), SanmFrameChunk(0, 0, 0x7C00), SanmCcb(10, 0, 3), SanmFrameChunk(10, 0, 0x7C00, 0, 3)}));
    ASSERT_TRUE(o.stream);
    const SanmChannel& c = o.stream->channels[0];
    EXPECT_EQ(PictureOfCel(*SanmFrameCel(*o.source, *o.stream, c.frames[0]))->width(), 1);
    EXPECT_EQ(PictureOfCel(*SanmFrameCel(*o.source, *o.stream, c.frames[1]))->width(), 3);
}

TEST(Sanm, StreamsWithoutPlayableFramesAreNotAnimations) {
    // The first case has no animation chunks at all. The other two have a frame but no block to
    // draw it with, and such a frame does not count as playable.
    const Bytes cases[] = {
        Join({StreamChunk("SHDR", Bytes(12, 0)), StreamChunk("FILL", Bytes(8, 0))}),
        Join({SanmHeader(0, 0, 1, 1), SanmFrameChunk(0, 0, 0x7C00)}),  // no control block
        Join({SanmCcb(0, 1), SanmFrameChunk(0, 0, 0x7C00)}),            // the block is another channel's
    };
    for (const Bytes& bytes : cases) {
        Opened o;
        Read(o, bytes);
        ASSERT_FALSE(o.stream);
        EXPECT_EQ(o.stream.error().code, ErrorCode::NotThisKind);
    }
}

// Channels are counted from their first chunk of any kind: a stream of headers on ever new
// channels is refused at the first too many, frames or not.
TEST(Sanm, ChannelsPastTheLimitAreRefusedFramedOrNot) {
    for (const bool framed : {false, true}) {
        SCOPED_TRACE(framed);
        // Channel 0 alone would be a playable stream, so the refusal can come only from the number
        // of channels.
        Bytes bytes = Join({SanmCcb(0, 0), SanmFrameChunk(0, 0, 0x7C00)});
        // Channels 1 up to the limit come on top of channel 0, which makes one too many; the 257
        // in the message puts the limit at 256.
        for (uint32_t channel = 1; channel <= kSanmChannelLimit; ++channel)
            bytes = Join({bytes, SanmHeader(0, channel, 1, 1), framed ? Join({SanmCcb(0, channel), SanmFrameChunk(0, channel, 1)}) : Bytes{}});
        Opened o;
        Read(o, bytes);
        ASSERT_FALSE(o.stream);
        EXPECT_EQ(o.stream.error().code, ErrorCode::TooLarge);
        EXPECT_EQ(o.stream.error().cause, "257 animation channels, more than are read");
    }
}

TEST(Sanm, AStreamCutShortKeepsTheFramesBeforeTheCut) {
    Bytes bytes = Join({SanmCcb(0, 0), SanmFrameChunk(0, 0, 0x7C00), SanmFrameChunk(5, 0, 0x001F)});
    // The second frame's chunk is now three bytes shorter than its size field says. That frame is
    // dropped whole, while the first one still makes a valid stream.
    bytes.resize(bytes.size() - 3);
    Opened o;
    Read(o, bytes);
    ASSERT_TRUE(o.stream);
    EXPECT_EQ(o.stream->FrameCount(), 1u);
}

}  // namespace
}  // namespace tarnwick
