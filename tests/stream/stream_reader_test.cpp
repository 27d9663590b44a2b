/*
 * Drives the stream reader with small files built in memory, and with one real film, checking
 * result codes, the global streamstate and the picture in picdata. Opening a stream normally
 * decodes its first frame; NextStreamFrame then walks on from the chunk at streamstate.offset and
 * wraps to startOffset when the walk ends. The built frames are solid greys, so one level tells
 * which frame was decoded last. Because the state is global, the fixture clears it before and
 * after each test.
 */
#include "stream/stream_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/picdata.h"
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

// Both sides must be multiples of 4, since GreyFrame fills whole 4x4 blocks.
constexpr uint16_t kW = 8, kH = 4;

Bytes Frame(uint8_t level, int32_t duration = 1, std::string_view tag = "FILM") {
    return FilmFrame(GreyFrame(kW, kH, level), duration, tag);
}

// The frame count of 9 differs from the 5 in the film headers it is tested beside, so frameLimit
// shows which header was read.
Bytes BareHeader(uint32_t chunkSizeAt32) { return testing::BareFilmHeader(kW, kH, 9, chunkSizeAt32); }

// A chunk of `tag` whose size field holds `size` whatever its length.
Bytes ChunkWithSize(std::string_view tag, uint32_t size, std::size_t payload = 8) {
    // The chunk really takes 8 + `payload` bytes, 16 by default, whatever the size field claims.
    return Join({Tag(tag), Be32(size), Bytes(payload, 0)});
}

// A missing picture or one of another size gives false before any pixel is read, because the
// comparison runs over exactly kW * kH words.
bool PictureIs(uint32_t word) {
    if (!picdata.pixels || picdata.width != kW || picdata.height != kH) return false;
    return std::all_of(picdata.pixels.get(), picdata.pixels.get() + kW * kH,
                       [&](uint32_t w) { return w == word; });
}

class StreamReader : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    // CloseStream leaves the picture standing, so picdata is reset separately; otherwise a picture
    // from an earlier test could satisfy PictureIs.
    static void Clear() {
        CloseStream();
        picdata.pixels.reset();
        picdata.width = picdata.height = 0;
    }
    // Each call overwrites the same file, so a test has one clip at a time.
    std::string Write(const Bytes& bytes) const { return dir_.Write("clip.str", bytes); }
    int Open(const Bytes& bytes) const { return OpenStream(Write(bytes)); }

private:
    // TearDown runs before the fixture's members are destroyed, so the stream is closed before its
    // folder is removed.
    testing::TempDir dir_;
};

TEST_F(StreamReader, OpensEveryLeadingFormAtItsFirstFrame) {
    const Bytes header = FilmHeader(kW, kH, 5);
    const Bytes frames = Join({Frame(10, 7), Frame(20)});
    struct Case {
        const char* name;
        Bytes file;
        // Where a wrap returns to. With a film header this is the header's own chunk: 16 after a
        // CTRL of 8 + 8 bytes, 20 after a FILL of 8 and an XTRA of 12. With a bare header it is
        // the start of the walk, 28 + 16 = 44.
        int32_t startOffset;
    };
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
        EXPECT_TRUE(streamstate.isOpen);
        EXPECT_EQ(streamstate.startOffset, c.startOffset);
        EXPECT_EQ(streamstate.fileSize, static_cast<int32_t>(c.file.size()));
        EXPECT_EQ(streamstate.frameLimit, std::string_view(c.name) == "bare FHDR" ? 9 : 5);
        // The first frame's duration of 7 is in force straight after the open, before any call of
        // NextStreamFrame.
        EXPECT_EQ(streamstate.delay, 7);
        EXPECT_TRUE(PictureIs(GreyWord(10)));
        EXPECT_EQ(NextStreamFrame(), 0);
        EXPECT_TRUE(PictureIs(GreyWord(20)));
        EXPECT_EQ(streamstate.delay, 1);
    }
}

TEST_F(StreamReader, RefusesWhatIsNoPlayableStreamAndStaysClosed) {
    const Bytes header = FilmHeader(kW, kH, 5);
    const Bytes ctrl = StreamChunk("CTRL", {});
    struct Case {
        const char* name;
        Bytes file;
        // In these cases 2 means an unknown or absent leading tag, 4 that no film chunk was
        // reached, 5 that the first film chunk is not a header, 6 an unknown codec, and 7 bad
        // dimensions or no first frame that decodes.
        int result;
    };
    // As a signed number 0xFFFFFFF8 is -8, which would lead from the XTRA at 8 back to the CTRL at
    // 0, round and round. A size equal to the file's length leaves nothing behind the chunk. 32768
    // x 16384 pixels of 4 bytes are 2^31 bytes, one more than a signed 32-bit count holds. The
    // frame that does not decode is a Cinepak header announcing one strip, with no strip after it.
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
        {"no frame after the header", header, 7},
        {"film chunk of another subtype", Join({header, FilmChunk("XXXX", Bytes(12, 0))}), 7},
        {"first frame does not decode", Join({header, FilmFrame({0, 0, 0, 10, 0, 8, 0, 4, 0, 1})}), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A stream left open by the previous case must be closed by the next open.
        ASSERT_EQ(Open(Join({header, Frame(10)})), 0);
        EXPECT_EQ(Open(c.file), c.result);
        EXPECT_FALSE(streamstate.isOpen);
        // The refusal also drops what the earlier stream had set: the limit of 5 is back at 100,
        // and NextStreamFrame gives 1 as it does with no stream open.
        EXPECT_EQ(streamstate.frameLimit, 100);
        EXPECT_EQ(NextStreamFrame(), 1);
    }
    // The suffix makes a path at which no file was written, the one case that gives 1.
    EXPECT_EQ(OpenStream(Write({}) + ".missing"), 1);
}

TEST_F(StreamReader, WrapsAfterTheLastFrameThroughTheHeader) {
    ASSERT_EQ(Open(Join({FilmHeader(kW, kH, 3), Frame(10), Frame(20), Frame(30)})), 0);
    // The header takes 44 bytes, so the first frame's chunk is at 44. The offset names the chunk
    // the walk stands on, not the one to be read next.
    EXPECT_EQ(streamstate.offset, 44);
    EXPECT_EQ(NextStreamFrame(), 0);
    EXPECT_EQ(NextStreamFrame(), 0);
    EXPECT_TRUE(PictureIs(GreyWord(30)));
    // The wrap meets the header itself: no picture, the walk stands on it.
    EXPECT_EQ(NextStreamFrame(), 4);
    EXPECT_EQ(streamstate.offset, 0);
    EXPECT_TRUE(PictureIs(GreyWord(30)));
    // This call steps from the header at 0 to the frame at 44, so one loop over three frames takes
    // four calls.
    EXPECT_EQ(NextStreamFrame(), 0);
    EXPECT_EQ(streamstate.offset, 44);
    EXPECT_TRUE(PictureIs(GreyWord(10)));
}

// A stream header stops the walk for one call: the result is 0, but picture and delay stay as they
// were and the offset rests on the SHDR chunk. The following call steps over its 16 bytes to the
// next frame.
TEST_F(StreamReader, StreamHeaderBetweenFramesPausesOnce) {
    const Bytes file = Join({FilmHeader(kW, kH, 3), Frame(10, 5), StreamChunk("SHDR", Bytes(8, 0)), Frame(20, 6)});
    ASSERT_EQ(Open(file), 0);
    EXPECT_EQ(NextStreamFrame(), 0);
    EXPECT_EQ(streamstate.offset, 44 + static_cast<int32_t>(Frame(10).size()));
    EXPECT_TRUE(PictureIs(GreyWord(10)));
    EXPECT_EQ(streamstate.delay, 5);
    EXPECT_EQ(NextStreamFrame(), 0);
    EXPECT_TRUE(PictureIs(GreyWord(20)));
    EXPECT_EQ(streamstate.delay, 6);
}

TEST_F(StreamReader, SizeFieldHoldingFilmRealignsTheForwardWalkOnly) {
    // The four stray bytes shift what follows, so "PAD!" stands where a tag belongs and "FILM"
    // where its size belongs. The walk then takes the chunk to begin at that size field, four
    // bytes further on.
    ASSERT_EQ(Open(Join({FilmHeader(kW, kH, 3), Frame(10), Tag("PAD!"), Frame(20), Frame(30)})), 0);
    EXPECT_EQ(NextStreamFrame(), 0);
    EXPECT_TRUE(PictureIs(GreyWord(20)));
    EXPECT_EQ(NextStreamFrame(), 0);
    EXPECT_TRUE(PictureIs(GreyWord(30)));

    // In a file as long as "FILM" read as a little-endian number, the bytes are a size;
    // here it leads into the zeros that fill the (sparse) file, and the walk wraps.
    const std::string longFile = Write(Join({FilmHeader(kW, kH, 3), Frame(10), Tag("PAD!"), Frame(20)}));
    // Read as a big-endian size, "FILM" is 1179208781. That is less than this length, so the step
    // stays inside the file and ends among zeros, where a size of zero stops the walk.
    std::filesystem::resize_file(longFile, 1296845126);
    ASSERT_EQ(OpenStream(longFile), 0);
    EXPECT_EQ(NextStreamFrame(), 4);
    EXPECT_EQ(NextStreamFrame(), 0);
    EXPECT_TRUE(PictureIs(GreyWord(10)));

    // The search after a wrap takes the bytes as a size: from a start before the misaligned
    // frame it finds no film chunk.
    const Bytes bare = Join({BareHeader(16), StreamChunk("XTRA", {}), Tag("PAD!"), Frame(10)});
    // The walk starts at 44 and XTRA takes 8 bytes, so the stray bytes are at 52 and the frame at
    // 56. Opening uses the forward walk, which realigns and finds it.
    ASSERT_EQ(Open(bare), 0);
    EXPECT_TRUE(PictureIs(GreyWord(10)));
    // After the only frame the search begins again at 44, steps to 52 and takes "FILM" as a size
    // far beyond this short file. It gives up there, and calling again does not help.
    EXPECT_EQ(NextStreamFrame(), 2);
    EXPECT_EQ(streamstate.offset, 52);
    EXPECT_EQ(NextStreamFrame(), 2);
    EXPECT_TRUE(streamstate.isOpen);
}

TEST_F(StreamReader, FilmChunkOfAnotherSubtypeIsReportedThenPassed) {
    const Bytes other = FilmChunk("XXXX", Bytes(12, 0));
    ASSERT_EQ(Open(Join({FilmHeader(kW, kH, 3), Frame(10), other, Frame(20)})), 0);
    EXPECT_EQ(NextStreamFrame(), 4);
    // The walk stops on the odd chunk rather than skipping it silently; the next call starts from
    // here and so gets past it.
    EXPECT_EQ(streamstate.offset, 44 + static_cast<int32_t>(Frame(10).size()));
    EXPECT_TRUE(PictureIs(GreyWord(10)));
    EXPECT_EQ(NextStreamFrame(), 0);
    EXPECT_TRUE(PictureIs(GreyWord(20)));
}

TEST_F(StreamReader, FilmChunkOfAMillionBytesIsReadOneMoreIsRefused) {
    // Makes a valid frame chunk and fills it with zeros up to `total` bytes. The chunk size at
    // byte 4 is patched to match, while the Cinepak size inside keeps its true value, so the
    // filling is not part of the picture data.
    const auto padded = [](uint8_t level, std::size_t total) {
        const Bytes cinepak = GreyFrame(kW, kH, level);
        Bytes chunk = FilmChunk("FRME", Join({Be32(1), Be32(static_cast<uint32_t>(cinepak.size())), cinepak}));
        chunk.resize(total, 0);
        const Bytes size = Be32(static_cast<uint32_t>(total));
        std::copy(size.begin(), size.end(), chunk.begin() + 4);
        return chunk;
    };
    ASSERT_EQ(Open(Join({FilmHeader(kW, kH, 3), Frame(10), padded(20, 1000000), padded(30, 1000001)})), 0);
    EXPECT_EQ(NextStreamFrame(), 0);
    EXPECT_TRUE(PictureIs(GreyWord(20)));
    // With 1000001 bytes the chunk is one over the limit: the result is 3 and the previous picture
    // stays.
    EXPECT_EQ(NextStreamFrame(), 3);
    EXPECT_TRUE(PictureIs(GreyWord(20)));
    EXPECT_EQ(NextStreamFrame(), 4);  // stepped over it to the end, wrapped onto the header
}

TEST_F(StreamReader, SizeThatDoesNotMoveForwardEndsTheWalk) {
    // Zero, backwards, and so large that a 32-bit offset would wrap.
    for (const uint32_t size : {0u, 0xFFFFFFF0u, 0x80000000u, 0x7FFFFFFFu}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(Open(Join({FilmHeader(kW, kH, 3), Frame(10), ChunkWithSize("JUNK", size), Frame(20)})), 0);
        // The walk ends at the JUNK chunk as it would at the end of the file, so the frame behind
        // it is not reached and the wrap lands on the header.
        EXPECT_EQ(NextStreamFrame(), 4);
        EXPECT_EQ(streamstate.offset, 0);
        EXPECT_EQ(NextStreamFrame(), 0);
        EXPECT_TRUE(PictureIs(GreyWord(10)));
    }
}

TEST_F(StreamReader, ZeroSizeDuringTheWrapGivesTwo) {
    // The first walk stops at the stream header, so the stream opens without a frame.
    const Bytes file = Join({BareHeader(16), StreamChunk("XTRA", {}), StreamChunk("SHDR", Bytes(8, 0)),
                             ChunkWithSize("JUNK", 0)});
    ASSERT_EQ(Open(file), 0);
    // A picture of the header's size exists, but nothing has been painted into it.
    EXPECT_TRUE(PictureIs(0));
    // XTRA is at 44, SHDR at 52 and JUNK at 68. No film chunk exists, so the search after the wrap
    // runs into the zero size at 68 and gives 2.
    EXPECT_EQ(NextStreamFrame(), 2);
    EXPECT_TRUE(streamstate.isOpen);
}

TEST_F(StreamReader, ReadsOnlyWhatTheFileHolds) {
    // A last frame whose chunk claims more than the file holds, with a frame size beyond
    // the chunk, then a trailing partial chunk header: the frame is decoded from the bytes
    // present and the header fragment ends the walk like the file end.
    Bytes last = Frame(20);
    const Bytes claims = Be32(static_cast<uint32_t>(last.size() + 100));
    // Byte 4 holds the chunk's size. Byte 24, patched below, holds the Cinepak size, behind 20
    // bytes of lead-in and 4 of duration.
    std::copy(claims.begin(), claims.end(), last.begin() + 4);
    const Bytes frameSize = Be32(0x7FFFFFFF);
    std::copy(frameSize.begin(), frameSize.end(), last.begin() + 24);
    ASSERT_EQ(Open(Join({FilmHeader(kW, kH, 2), Frame(10), last})), 0);
    EXPECT_EQ(NextStreamFrame(), 0);
    EXPECT_TRUE(PictureIs(GreyWord(20)));

    // The fragment has six bytes, two short of a whole tag and size.
    ASSERT_EQ(Open(Join({FilmHeader(kW, kH, 2), Frame(10), Tag("FILM"), Bytes{0, 0}})), 0);
    EXPECT_EQ(NextStreamFrame(), 4);
    EXPECT_EQ(NextStreamFrame(), 0);
    EXPECT_TRUE(PictureIs(GreyWord(10)));
}

TEST_F(StreamReader, PictureStartsCleared) {
    // The frame paints only the top four rows of an 8x8 picture.
    ASSERT_EQ(Open(Join({FilmHeader(8, 8, 1), Frame(10)})), 0);
    ASSERT_EQ(picdata.height, 8);
    // Four rows of eight make 32 painted pixels; the other 32 must be zero, not remains of an
    // earlier picture.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(picdata.pixels[i], i < 32 ? GreyWord(10) : 0u) << i;
}

TEST_F(StreamReader, StateFollowsOpenAndClose) {
    ResetStreamState();
    EXPECT_EQ(streamstate.frameLimit, 100);
    EXPECT_EQ(NextStreamFrame(), 1);
    ASSERT_EQ(Open(Join({FilmHeader(kW, kH, 42), Frame(10, 3)})), 0);
    EXPECT_EQ(streamstate.frameLimit, 42);
    EXPECT_EQ(streamstate.framesPlayed, 0);
    EXPECT_FALSE(streamstate.isPlaying);
    EXPECT_NE(streamstate.decoder, nullptr);
    // Opening leaves both fields at rest, so they are set by hand; otherwise the checks after
    // CloseStream would pass even if it cleared nothing.
    streamstate.isPlaying = true;
    streamstate.framesPlayed = 2;
    CloseStream();
    EXPECT_FALSE(streamstate.isOpen);
    EXPECT_FALSE(streamstate.isPlaying);
    EXPECT_EQ(streamstate.frameLimit, 100);
    EXPECT_EQ(streamstate.framesPlayed, 0);
    EXPECT_EQ(streamstate.delay, 0);
    EXPECT_EQ(streamstate.decoder, nullptr);
    EXPECT_FALSE(streamstate.file.IsOpen());
    EXPECT_EQ(NextStreamFrame(), 1);
    // The picture belongs to picdata and outlives the stream.
    EXPECT_TRUE(PictureIs(GreyWord(10)));
}

TEST_F(StreamReader, RealFilmLoopsThroughItsFrames) {
    const std::string path = testing::SamplePath("Ganymede.cv.Moov.FILM");
    if (path.empty()) GTEST_SKIP() << "development-kit samples not present";
    ASSERT_EQ(OpenStream(path), 0);
    EXPECT_EQ(picdata.width, 160);
    EXPECT_EQ(picdata.height, 120);
    EXPECT_EQ(streamstate.frameLimit, 367);
    // A copy, because picdata goes on to hold the later frames while the first is still needed for
    // comparison.
    const std::vector<uint32_t> first(picdata.pixels.get(), picdata.pixels.get() + 160 * 120);
    int32_t previous = streamstate.offset;
    // Opening showed the first frame, so 366 calls reach the last of 367. The offset must grow at
    // each step, which an early wrap would break.
    for (int frame = 1; frame < 367; ++frame) {
        ASSERT_EQ(NextStreamFrame(), 0) << frame;
        ASSERT_GT(streamstate.offset, previous);
        previous = streamstate.offset;
    }
    EXPECT_FALSE(std::equal(first.begin(), first.end(), picdata.pixels.get()));
    EXPECT_EQ(NextStreamFrame(), 4);
    // A key frame: the first frame comes back exactly.
    EXPECT_EQ(NextStreamFrame(), 0);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), picdata.pixels.get()));
}

}  // namespace
}  // namespace tarnwick
