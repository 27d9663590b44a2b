/*
 * Loads CEL, IMAG and stream files through LoadResourceFile, which returns 0 for a picture and 1
 * for a refusal. Its result is left in the globals picdata and streamstate, so each load meets
 * whatever the one before it left there. The tests therefore load files in succession and check
 * that pixels, open flag and offset belong to the latest file alone.
 */
#include "core/loader.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/bytes.h"
#include "core/picdata.h"
#include "formats/cel_builder.h"
#include "formats/cel_decoder.h"
#include "stream/stream_builder.h"
#include "stream/stream_reader.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::Bytes;

// 8 x 4, frames of grey 10 and 20.
Bytes Stream() {
    return testing::Join({testing::FilmHeader(8, 4, 2), testing::FilmFrame(testing::GreyFrame(8, 4, 10)),
                          testing::FilmFrame(testing::GreyFrame(8, 4, 20))});
}

// Copies the pixels out of the global, so that a result kept from one load can still be compared
// after the next has replaced them. No picture gives an empty vector. The width is widened to 64
// bits before the multiplication, so the product cannot overflow 32 bits.
std::vector<uint32_t> Picture() {
    if (!picdata.pixels) return {};
    return {picdata.pixels.get(), picdata.pixels.get() + int64_t{picdata.width} * picdata.height};
}

class Loader : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so the globals do not carry a stream or picture into the
    // next test.
    void TearDown() override {
        CloseStream();
        FreeCel();
    }
    testing::TempDir dir_;
};

TEST_F(Loader, TriesCelThenImagThenStream) {
    struct Case {
        const char* name;
        Bytes file;
        bool isStream;
        std::vector<uint32_t> picture;
    };
    const uint32_t grey = testing::GreyWord(10);
    const Case cases[] = {
        {"CEL", testing::RedBlueCel(), false, {Rgb555To888(0x7C00), Rgb555To888(0x001F)}},
        {"IMAG", testing::GreenWhiteImag(), false, {Rgb555To888(0x03E0), Rgb555To888(0x7FFF)}},
        {"stream", Stream(), true, std::vector<uint32_t>(32, grey)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(LoadResourceFile(dir_.Write(c.name, c.file)), 0);
        EXPECT_EQ(streamstate.isOpen, c.isStream);
        EXPECT_EQ(Picture(), c.picture);
    }
    // The stream of the last case is still open here, so the refusal has to close it and drop its
    // picture too.
    EXPECT_EQ(LoadResourceFile(dir_.Write("junk", {'h', 'i'})), 1);
    EXPECT_FALSE(streamstate.isOpen);
    EXPECT_EQ(picdata.pixels, nullptr);
    EXPECT_EQ(LoadResourceFile((dir_.path() / "missing").string()), 1);
}

TEST_F(Loader, CelOfAnUndecodedDepthIsRefusedOutright) {
    for (const uint32_t code : {0u, 7u}) {
        // A good picture is loaded first, so the null pixels below show that the refusal discarded
        // it and not merely that none was ever there.
        ASSERT_EQ(LoadResourceFile(dir_.Write("ok.cel", testing::RedBlueCel())), 0);
        EXPECT_EQ(LoadResourceFile(dir_.Write("odd.cel", testing::RedBlueCel(code | testing::kUncoded))), 1) << code;
        EXPECT_EQ(picdata.pixels, nullptr);
    }
}

TEST_F(Loader, SameFileTwiceGivesTheSamePicture) {
    for (const char* name : {"pic.cel", "clip.str"}) {
        SCOPED_TRACE(name);
        const std::string path = dir_.Write(name, name[0] == 'p' ? testing::RedBlueCel() : Stream());
        ASSERT_EQ(LoadResourceFile(path), 0);
        const std::vector<uint32_t> first = Picture();
        // Taken before the stream moves on: the second load must return to this offset as well as
        // to the first frame's pixels.
        const int32_t offset = streamstate.offset;
        // Moving a stream on must not carry over into the next load.
        NextStreamFrame();
        ASSERT_EQ(LoadResourceFile(path), 0);
        EXPECT_EQ(Picture(), first);
        EXPECT_EQ(streamstate.offset, offset);
    }
}

TEST_F(Loader, EveryLoadClosesTheOpenStream) {
    const std::string stream = dir_.Write("clip.str", Stream());
    ASSERT_EQ(LoadResourceFile(stream), 0);
    ASSERT_EQ(LoadResourceFile(dir_.Write("pic.cel", testing::RedBlueCel())), 0);
    EXPECT_FALSE(streamstate.isOpen);
    // Closing the stream by way of another load leaves the frame limit at 100.
    EXPECT_EQ(streamstate.frameLimit, 100);
    EXPECT_EQ(Picture(), (std::vector<uint32_t>{Rgb555To888(0x7C00), Rgb555To888(0x001F)}));

    ASSERT_EQ(LoadResourceFile(stream), 0);
    EXPECT_EQ(LoadResourceFile(dir_.Write("junk", {'h', 'i'})), 1);
    EXPECT_FALSE(streamstate.isOpen);
    EXPECT_EQ(picdata.pixels, nullptr);

    // A stream whose first frame fails is no picture, and stays closed.
    Bytes broken = Stream();
    broken.resize(44 + 30);
    EXPECT_EQ(LoadResourceFile(dir_.Write("broken.str", broken)), 1);
    EXPECT_FALSE(streamstate.isOpen);
}

}  // namespace
}  // namespace tarnwick
