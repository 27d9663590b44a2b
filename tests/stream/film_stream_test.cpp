/*
 * Drives FilmStream with small files assembled in memory, written to a temporary directory and
 * opened by path. Opening a stream yields its first picture where a frame can be reached, and
 * Next() then walks chunk by chunk, wrapping back to the start offset when the walk ends. The
 * fixture turns outcomes into numbers, 0 for success and the refusal's legacy code otherwise, so a
 * test reads as a sequence of expected numbers. Each synthetic frame is one flat grey level, which
 * lets a picture check tell which frame was decoded last. A final test plays a real sample when
 * one is present.
 */
#include "stream/film_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "stream/cinepak_frames.h"
#include "stream/stream_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::Be32;
using testing::Bytes;
using testing::FilmChunk;
using testing::FilmFrame;
using testing::FilmHeader;
using testing::GreyFrame;
using testing::GreyWord;
using testing::Join;
using testing::StreamChunk;
using testing::Tag;

// Eight by four is two Cinepak blocks of 4 x 4 pixels, so a picture is 32 words.
constexpr uint16_t kW = 8, kH = 4;

// The level identifies the frame in later picture checks, and the tag lets the same frame travel
// in "EZFL" chunks as well as "FILM" ones.
Bytes Frame(uint8_t level, int32_t duration = 1, std::string_view tag = "FILM") {
    return FilmFrame(GreyFrame(kW, kH, level), duration, tag);
}

// The frame count of 9 differs from the 5 the full headers announce, so the opening test can tell
// which header the facts came from.
Bytes BareHeader(uint32_t chunkSizeAt32) { return testing::BareFilmHeader(kW, kH, 9, chunkSizeAt32); }

// A chunk of `tag` whose size field holds `size` whatever its length.
Bytes ChunkWithSize(std::string_view tag, uint32_t size, std::size_t payload = 8) {
    // The real length is 8 bytes of chunk header plus the payload, 16 by default, so a caller can
    // make the size field smaller than, equal to or beyond what follows.
    return Join({Tag(tag), Be32(size), Bytes(payload, 0)});
}

// Holds at most one open stream. Next() and PictureIs() dereference it, so a test must first
// assert that opening returned 0.
class StreamReader : public ::testing::Test {
protected:
    std::string Write(const Bytes& bytes) const { return dir_.Write("clip.str", bytes); }
    int Open(const Bytes& bytes) { return OpenPath(Write(bytes)); }
    // 0 open, else the refusal's number; a refused open leaves no stream.
    int OpenPath(const std::string& path) {
        // Dropped before the attempt, so a refusal can't leave the previous case's stream behind
        // to be tested by mistake.
        stream_.reset();
        Result<FilmStream> opened = FilmStream::Open(path);
        if (!opened) return opened.error().legacyCode;
        stream_.emplace(std::move(opened).value());
        return 0;
    }
    // A nonzero number does not close the stream: several tests call again after one and expect
    // the walk to carry on.
    int Next() {
        const Status next = stream_->Next();
        return next ? 0 : next.error().legacyCode;
    }
    bool PictureIs(uint32_t word) const {
        const Picture& picture = stream_->picture();
        // The dimensions are checked first because the scan below reads exactly 32 words, whatever
        // the picture's real size. Pictures of another size need their own loop.
        if (picture.empty() || picture.width() != kW || picture.height() != kH) return false;
        return std::all_of(picture.pixels(), picture.pixels() + kW * kH, [&](uint32_t w) { return w == word; });
    }

    std::optional<FilmStream> stream_;

private:
    testing::TempDir dir_;
};

// The same two frames follow each kind of leading chunk, so the expectations are shared except for
// start offset, frame count and codec name.
TEST_F(StreamReader, OpensEveryLeadingFormAtItsFirstFrame) {
    const Bytes header = FilmHeader(kW, kH, 5);
    const Bytes frames = Join({Frame(10, 7), Frame(20)});
    struct Case {
        const char* name;
        Bytes file;
        int32_t startOffset;
    };
    // The start offset is the sum of the chunks skipped, each being 8 bytes plus its payload: an
    // empty FILL and an XTRA of 4 bytes give 8 + 12 = 20. The bare header's chunk at 28 has size
    // 16, giving 28 + 16 = 44.
    const Case cases[] = {
        {"FILM", Join({header, frames}), 0},
        {"CTRL", Join({StreamChunk("CTRL", Bytes(8, 0)), header, frames}), 16},
        {"FILL, other chunk before the header", Join({StreamChunk("FILL", {}), StreamChunk("XTRA", Bytes(4, 1)), header, frames}), 20},
        {"SHDR", Join({StreamChunk("SHDR", Bytes(12, 0)), header, frames}), 20},
        {"EZFL", Join({StreamChunk("CTRL", {}), FilmHeader(kW, kH, 5, "cvid", "EZFL"), Frame(10, 7, "EZFL"), Frame(20, 1, "EZFL")}), 8},
        {"EZFL at the start", Join({FilmHeader(kW, kH, 5, "cvid", "EZFL"), Frame(10, 7, "EZFL"), Frame(20, 1, "EZFL")}), 0},
        {"raw codec", Join({FilmHeader(kW, kH, 5, "raw "), frames}), 0},
        // The walk starts at the chunk after the one at 28, and first steps over it.
        {"bare FHDR", Join({BareHeader(16), StreamChunk("XTRA", {}), frames}), 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(c.file), 0);
        EXPECT_EQ(stream_->startOffset(), c.startOffset);
        EXPECT_EQ(stream_->facts().frameCount, std::string_view(c.name) == "bare FHDR" ? 9 : 5);
        EXPECT_EQ(stream_->facts().width, kW);
        EXPECT_EQ(stream_->facts().height, kH);
        EXPECT_EQ(stream_->facts().CodecName(), std::string_view(c.name) == "raw codec" ? "raw " : "cvid");
        // Opening has already read a frame: 7 is the duration of the first one, while the second
        // has the default 1 checked after Next().
        EXPECT_EQ(stream_->frameDuration(), 7);
        EXPECT_TRUE(stream_->frameRead());
        EXPECT_TRUE(PictureIs(GreyWord(10)));
        EXPECT_EQ(Next(), 0);
        EXPECT_TRUE(PictureIs(GreyWord(20)));
        EXPECT_EQ(stream_->frameDuration(), 1);
    }
}

TEST_F(StreamReader, RefusesWhatIsNoPlayableStreamAndStaysClosed) {
    const Bytes header = FilmHeader(kW, kH, 5);
    const Bytes ctrl = StreamChunk("CTRL", {});
    struct Case {
        const char* name;
        Bytes file;
        int result;
    };
    // The result tells how far opening got: 2 when the leading bytes match no accepted form, 4
    // when the walk can't reach a film chunk, 5 when the film chunk it reaches is a frame instead
    // of a header, 6 for the codec, 7 for the dimensions or the first frame. As a signed number
    // 0xFFFFFFF8 is -8. At four bytes a pixel, 32768 x 16384 needs exactly 2^31 bytes, one more
    // than a signed 32-bit count holds. The frame that does not decode announces one strip and
    // ends there.
    const Case cases[] = {
        {"empty file", {}, 2},
        {"unknown leading tag", Join({StreamChunk("JUNK", {}), header, Frame(10)}), 2},
        {"CTRL of size zero", Join({ChunkWithSize("CTRL", 0), header, Frame(10)}), 4},
        {"CTRL of negative size", Join({ChunkWithSize("CTRL", 0xFFFFFFF8), header, Frame(10)}), 4},
        {"CTRL as large as the file", Join({ChunkWithSize("CTRL", static_cast<uint32_t>(16 + header.size() + Frame(10).size())), header, Frame(10)}), 4},
        {"CTRL cut short", Tag("CTRL"), 4},
        {"no film chunk", Join({ctrl, StreamChunk("XTRA", Bytes(8, 0))}), 4},
        {"zero size before the film chunk", Join({ctrl, ChunkWithSize("XTRA", 0), header, Frame(10)}), 4},
        {"negative size before the film chunk", Join({ctrl, ChunkWithSize("XTRA", 0xFFFFFFF8), header, Frame(10)}), 4},
        {"SHDR as large as the file", ChunkWithSize("SHDR", 16), 4},
        {"SHDR larger than the file", Join({ChunkWithSize("SHDR", 1000), header, Frame(10)}), 4},
        {"bare FHDR with zero at 32", Join({BareHeader(0), Frame(10)}), 4},
        {"bare FHDR pointing past the end", Join({BareHeader(1000), Frame(10)}), 4},
        {"first film chunk is a frame", Join({ctrl, Frame(10), Frame(20)}), 5},
        {"unknown codec", Join({FilmHeader(kW, kH, 5, "rle "), Frame(10)}), 6},
        {"width zero", Join({FilmHeader(0, kH, 5), Frame(10)}), 7},
        {"negative height", Join({FilmHeader(kW, -4, 5), Frame(10)}), 7},
        {"byte count over 31 bits", Join({FilmHeader(32768, 16384, 5), Frame(10)}), 7},
        {"wider than 4096", Join({FilmHeader(4097, 4, 5), Frame(10)}), 7},
        {"taller than 4096", Join({FilmHeader(8, 4097, 5), Frame(10)}), 7},
        {"first frame without strips", Join({header, FilmFrame(testing::CvidFrame(0, {}))}), 7},
        {"no frame after the header", header, 7},
        {"film chunk of another subtype", Join({header, FilmChunk("XXXX", Bytes(12, 0))}), 7},
        {"first frame does not decode", Join({header, FilmFrame({0, 0, 0, 10, 0, 8, 0, 4, 0, 1})}), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Open(c.file), c.result);
    }
    EXPECT_EQ(OpenPath(Write({}) + ".missing"), 1);
    // Opened again directly because OpenPath() keeps only the number, and the code and system
    // message need the error itself.
    const Result<FilmStream> missing = FilmStream::Open(Write({}) + ".missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ErrorCode::CannotOpen);
    EXPECT_NE(missing.error().Message().find("No such file or directory"), std::string::npos);
}

// 23170 x 23170 pixels of four bytes is 2,147,395,600 bytes, which still fits a signed 32-bit
// count. The byte-count limit alone would therefore let it through, and the 4096 limit on each
// side has to catch it.
TEST_F(StreamReader, HugePictureIsRefusedBeforeAnyAllocation) {
    // 804 bytes announcing 23170 x 23170, whose frames hold no strips.
    Bytes file = Join({FilmHeader(23170, 23170, 5)});
    while (file.size() < 804) file = Join({file, FilmFrame(testing::CvidFrame(0, {}))});
    // The loop stops at or above 804 bytes, so this trims the last frame to reach the exact
    // length.
    file.resize(804);
    const Result<FilmStream> stream = FilmStream::Open(Write(file));
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error().code, ErrorCode::TooLarge);
    EXPECT_EQ(stream.error().legacyCode, 7);
    EXPECT_EQ(stream.error().offset, 0);
    EXPECT_NE(stream.error().cause.find("23170 x 23170"), std::string::npos);
}

TEST_F(StreamReader, WrapsAfterTheLastFrameThroughTheHeader) {
    ASSERT_EQ(Open(Join({FilmHeader(kW, kH, 3), Frame(10), Frame(20), Frame(30)})), 0);
    // The header takes 44 bytes, so the first frame begins there. The offset names the chunk last
    // reached, not the one to be read next.
    EXPECT_EQ(stream_->offset(), 44);
    EXPECT_EQ(Next(), 0);
    EXPECT_EQ(Next(), 0);
    EXPECT_TRUE(PictureIs(GreyWord(30)));
    // The wrap meets the header itself: no picture, no frame's fields read, the walk stands on it.
    EXPECT_EQ(Next(), 4);
    EXPECT_EQ(stream_->offset(), 0);
    EXPECT_FALSE(stream_->frameRead());
    EXPECT_TRUE(PictureIs(GreyWord(30)));
    EXPECT_EQ(Next(), 0);
    EXPECT_EQ(stream_->offset(), 44);
    EXPECT_TRUE(PictureIs(GreyWord(10)));
}

TEST_F(StreamReader, StreamHeaderBetweenFramesPausesOnce) {
    const Bytes file = Join({FilmHeader(kW, kH, 3), Frame(10, 5), StreamChunk("SHDR", Bytes(8, 0)), Frame(20, 6)});
    ASSERT_EQ(Open(file), 0);
    EXPECT_EQ(Next(), 0);
    // The pause succeeds with 0 and stands on the SHDR chunk, directly after the first frame.
    // Picture and duration still belong to that frame, so only the pause flag and frameRead() tell
    // that nothing new was decoded.
    EXPECT_EQ(stream_->offset(), 44 + static_cast<int32_t>(Frame(10).size()));
    EXPECT_TRUE(PictureIs(GreyWord(10)));
    EXPECT_EQ(stream_->frameDuration(), 5);
    EXPECT_TRUE(stream_->pausedAtStreamHeader());
    EXPECT_FALSE(stream_->frameRead());
    EXPECT_EQ(Next(), 0);
    EXPECT_FALSE(stream_->pausedAtStreamHeader());
    EXPECT_TRUE(stream_->frameRead());
    EXPECT_TRUE(PictureIs(GreyWord(20)));
    EXPECT_EQ(stream_->frameDuration(), 6);
}

TEST_F(StreamReader, AFrameThatCannotBeDecodedStillGivesItsDuration) {
    // The middle frame's codec data is twelve 0xFF bytes. Its chunk is sound, so the duration of 9
    // is taken although the picture stays at the frame before, and the next call moves on.
    ASSERT_EQ(Open(Join({FilmHeader(kW, kH, 3), Frame(10, 5), FilmFrame(Bytes(12, 0xFF), 9), Frame(20, 6)})), 0);
    EXPECT_FALSE(stream_->Next());
    EXPECT_TRUE(stream_->frameRead());
    EXPECT_EQ(stream_->frameDuration(), 9);
    EXPECT_TRUE(PictureIs(GreyWord(10)));
    EXPECT_EQ(Next(), 0);
    EXPECT_TRUE(PictureIs(GreyWord(20)));
}

TEST_F(StreamReader, SizeFieldHoldingFilmRealignsTheForwardWalkOnly) {
    // The four stray bytes are read as a tag, which puts the following frame's "FILM" where the
    // size belongs. Moving on by four bytes lines the walk up with that frame again.
    ASSERT_EQ(Open(Join({FilmHeader(kW, kH, 3), Frame(10), Tag("PAD!"), Frame(20), Frame(30)})), 0);
    EXPECT_EQ(Next(), 0);
    EXPECT_TRUE(PictureIs(GreyWord(20)));
    EXPECT_EQ(Next(), 0);
    EXPECT_TRUE(PictureIs(GreyWord(30)));

    // In a file as long as "FILM" read as a little-endian number, the bytes are a size;
    // here it leads into the zeros that fill the (sparse) file, and the walk wraps.
    const std::string longFile = Write(Join({FilmHeader(kW, kH, 3), Frame(10), Tag("PAD!"), Frame(20)}));
    // The bytes 46 49 4C 4D are 1296845126 read little-endian but 1179208781 read big-endian, as
    // sizes are. The file is now longer than that size, so the jump lands inside it, on zeros
    // whose size field ends the walk.
    std::filesystem::resize_file(longFile, 1296845126);
    ASSERT_EQ(OpenPath(longFile), 0);
    EXPECT_EQ(Next(), 4);
    EXPECT_EQ(Next(), 0);
    EXPECT_TRUE(PictureIs(GreyWord(10)));

    // The search after a wrap takes the bytes as a size: from a start before the misaligned
    // frame it finds no film chunk.
    const Bytes bare = Join({BareHeader(16), StreamChunk("XTRA", {}), Tag("PAD!"), Frame(10)});
    // Opening uses the forward walk, which realigns and finds the frame. The wrap restarts at 44,
    // steps over the 8-byte XTRA to 52 and stops at the stray bytes, so repeated calls give 2 from
    // the same place.
    ASSERT_EQ(Open(bare), 0);
    EXPECT_TRUE(PictureIs(GreyWord(10)));
    EXPECT_EQ(Next(), 2);
    EXPECT_EQ(stream_->offset(), 52);
    EXPECT_EQ(Next(), 2);
}

TEST_F(StreamReader, FilmChunkOfAnotherSubtypeIsReportedThenPassed) {
    const Bytes other = FilmChunk("XXXX", Bytes(12, 0));
    // The odd chunk costs one call: it is reported with 4 while the walk stands on it, and the
    // next call decodes the frame behind it.
    ASSERT_EQ(Open(Join({FilmHeader(kW, kH, 3), Frame(10), other, Frame(20)})), 0);
    EXPECT_EQ(Next(), 4);
    EXPECT_EQ(stream_->offset(), 44 + static_cast<int32_t>(Frame(10).size()));
    EXPECT_TRUE(PictureIs(GreyWord(10)));
    EXPECT_EQ(Next(), 0);
    EXPECT_TRUE(PictureIs(GreyWord(20)));
}

TEST_F(StreamReader, FilmChunkOfAMillionBytesIsReadOneMoreIsRefused) {
    const auto padded = [](uint8_t level, std::size_t total) {
        const Bytes cinepak = GreyFrame(kW, kH, level);
        Bytes chunk = FilmChunk("FRME", Join({Be32(1), Be32(static_cast<uint32_t>(cinepak.size())), cinepak}));
        // Zeros pad the chunk only. The frame size written inside still counts the Cinepak bytes,
        // so the padding is not part of the frame.
        chunk.resize(total, 0);
        // The chunk size sits at bytes 4 to 7 and was set before the padding, so it must be
        // rewritten or the walk would step into the zeros.
        const Bytes size = Be32(static_cast<uint32_t>(total));
        std::copy(size.begin(), size.end(), chunk.begin() + 4);
        return chunk;
    };
    ASSERT_EQ(Open(Join({FilmHeader(kW, kH, 3), Frame(10), padded(20, 1000000), padded(30, 1000001)})), 0);
    EXPECT_EQ(Next(), 0);
    EXPECT_TRUE(PictureIs(GreyWord(20)));
    // The refusal comes from size alone, since the chunk is built like the one before it. The
    // earlier picture has to survive it.
    EXPECT_EQ(Next(), 3);
    EXPECT_TRUE(PictureIs(GreyWord(20)));
    EXPECT_EQ(Next(), 4);  // stepped over it to the end, wrapped onto the header
}

TEST_F(StreamReader, SizeThatDoesNotMoveForwardEndsTheWalk) {
    // Zero, backwards, and so large that a 32-bit offset would wrap.
    // All but the last are a warning naming the chunk; the last runs past the end.
    const int64_t junkAt = 44 + static_cast<int64_t>(Frame(10).size());
    // Read as signed numbers these are 0, -16, the lowest 32-bit value and the highest. Added to
    // any positive offset, the highest one exceeds 32 bits.
    for (const uint32_t size : {0u, 0xFFFFFFF0u, 0x80000000u, 0x7FFFFFFFu}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(Open(Join({FilmHeader(kW, kH, 3), Frame(10), ChunkWithSize("JUNK", size), Frame(20)})), 0);
        EXPECT_FALSE(stream_->walkCutShort());
        // The frame of level 20 behind the junk is not reached: the walk wraps onto the header,
        // and the next call gives level 10 again.
        EXPECT_EQ(Next(), 4);
        EXPECT_EQ(stream_->offset(), 0);
        EXPECT_EQ(Next(), 0);
        EXPECT_TRUE(PictureIs(GreyWord(10)));
        if (size == 0x7FFFFFFFu) {
            EXPECT_FALSE(stream_->walkCutShort());
        } else {
            // The record is still there after the wrap and a further good frame, so a caller can
            // ask for it later.
            ASSERT_TRUE(stream_->walkCutShort());
            EXPECT_EQ(stream_->walkCutShort()->offset, junkAt);
            EXPECT_EQ(stream_->walkCutShort()->code, ErrorCode::BadData);
        }
    }
}

TEST_F(StreamReader, ZeroSizeDuringTheWrapGivesTwo) {
    // The first walk stops at the stream header, so the stream opens without a frame.
    const Bytes file = Join({BareHeader(16), StreamChunk("XTRA", {}), StreamChunk("SHDR", Bytes(8, 0)),
                             ChunkWithSize("JUNK", 0)});
    ASSERT_EQ(Open(file), 0);
    // No frame was decoded, yet the picture already has its full size and is cleared to zero.
    EXPECT_TRUE(PictureIs(0));
    // The walk goes past the stream header, ends at the zero size and wraps. The search from the
    // start then meets the same zero size before any film chunk, which gives 2 instead of the 4
    // for landing on a header.
    EXPECT_EQ(Next(), 2);
}

TEST_F(StreamReader, ReadsOnlyWhatTheFileHolds) {
    // A last frame whose chunk claims more than the file holds, with a frame size beyond
    // the chunk, then a trailing partial chunk header: the frame is decoded from the bytes
    // present and the header fragment ends the walk like the file end.
    Bytes last = Frame(20);
    const Bytes claims = Be32(static_cast<uint32_t>(last.size() + 100));
    std::copy(claims.begin(), claims.end(), last.begin() + 4);
    const Bytes frameSize = Be32(0x7FFFFFFF);
    // Byte 24 holds the frame size, after 20 bytes of chunk fields and the four-byte duration.
    std::copy(frameSize.begin(), frameSize.end(), last.begin() + 24);
    ASSERT_EQ(Open(Join({FilmHeader(kW, kH, 2), Frame(10), last})), 0);
    EXPECT_EQ(Next(), 0);
    EXPECT_TRUE(PictureIs(GreyWord(20)));

    // Six bytes are two short of a chunk header, so although the tag reads "FILM" there is no size
    // to follow, and the walk wraps.
    ASSERT_EQ(Open(Join({FilmHeader(kW, kH, 2), Frame(10), Tag("FILM"), Bytes{0, 0}})), 0);
    EXPECT_EQ(Next(), 4);
    EXPECT_EQ(Next(), 0);
    EXPECT_TRUE(PictureIs(GreyWord(10)));
}

TEST_F(StreamReader, PictureStartsCleared) {
    // The frame paints only the top four rows of an 8x8 picture.
    ASSERT_EQ(Open(Join({FilmHeader(8, 8, 1), Frame(10)})), 0);
    const Picture& picture = stream_->picture();
    ASSERT_EQ(picture.height(), 8);
    EXPECT_EQ(picture.order(), PixelOrder::RedHigh);
    // Four painted rows of eight pixels are the first 32 words. The remaining 32 must be zero, not
    // whatever the memory held.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(picture.pixels()[i], i < 32 ? GreyWord(10) : 0u) << i;
}

TEST_F(StreamReader, RealFilmLoopsThroughItsFrames) {
    const std::string path = testing::SamplePath("Ganymede.cv.Moov.FILM");
    if (path.empty()) GTEST_SKIP() << "development-kit samples not present";
    ASSERT_EQ(OpenPath(path), 0);
    const Picture& picture = stream_->picture();
    EXPECT_EQ(picture.width(), 160);
    EXPECT_EQ(picture.height(), 120);
    EXPECT_EQ(stream_->facts().frameCount, 367);
    // A copy is needed because the picture is a reference into the stream, and later frames are
    // decoded over it.
    const std::vector<uint32_t> first(picture.pixels(), picture.pixels() + 160 * 120);
    int64_t previous = stream_->offset();
    // Opening read the first of the 367 frames, so 366 calls remain before the wrap. Rising
    // offsets show that none of them wrapped early.
    for (int frame = 1; frame < 367; ++frame) {
        ASSERT_EQ(Next(), 0) << frame;
        ASSERT_GT(stream_->offset(), previous);
        previous = stream_->offset();
    }
    // Without this, the comparison after the loop would also pass if the picture had never
    // changed.
    EXPECT_FALSE(std::equal(first.begin(), first.end(), picture.pixels()));
    EXPECT_EQ(Next(), 4);
    // A key frame: the first frame comes back exactly.
    EXPECT_EQ(Next(), 0);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), picture.pixels()));
}

}  // namespace
}  // namespace tarnwick
