// Frame sequences: the real animations of the development kit, and a slide show made here.

#include "load/frame_sequence.h"

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "formats/cel_builder.h"
#include "formats/cel_picture.h"
#include "load/loader.h"
#include "stream/animation_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::Bytes;
using testing::Join;
using testing::Slide;
using testing::SolidImag;
using testing::StreamChunk;

// Hands back the sequences found in a file. A refusal is recorded as a test failure with its
// message, which is built only in that case, and an empty list comes back, so the caller's
// ASSERT_EQ on the size stops the test before anything is indexed.
std::vector<std::unique_ptr<FrameSequence>> Open(const std::string& path) {
    Result<std::vector<std::unique_ptr<FrameSequence>>> sequences = OpenFrameSequences(path);
    EXPECT_TRUE(sequences) << sequences.error().Message();
    return sequences ? std::move(sequences).value() : std::vector<std::unique_ptr<FrameSequence>>{};
}

// The picture word at column x of row y; callers keep both inside the picture, and compare the
// word with Rgb555To888 values or with 0 for black.
uint32_t At(const Picture& p, int32_t x, int32_t y) { return p.row(y)[x]; }

TEST(FrameSamples, GlobeAnimTurnsThroughItsFrames) {
    const std::string path = testing::SamplePath("globe.anim");
    // Without the sample the test is skipped, not failed, so the suite still runs where the kit's
    // files are absent.
    if (path.empty()) GTEST_SKIP() << "samples not present";
    auto sequences = Open(path);
    ASSERT_EQ(sequences.size(), 1u);
    FrameSequence& globe = *sequences[0];
    EXPECT_EQ(globe.Describe().Text(), "ANIM 50x50, 16 bpp, 23 frames");
    ASSERT_EQ(globe.FrameCount(), 23u);
    std::vector<Picture> frames;
    for (std::size_t k = 0; k < 23; ++k) {
        Result<Frame> f = globe.Next();
        ASSERT_TRUE(f) << k;
        EXPECT_EQ(f->milliseconds, 200);  // no ANIM chunk: a film's 20 ticks
        // Each picture is moved out and kept, because the checks below compare frames with one
        // another and with the one read after the wrap.
        frames.push_back(std::move(f->picture));
    }
    // The first frame is the picture the file shows as a CEL.
    const Bytes file = testing::ReadAll(path);
    const Result<Picture> asCel = PictureOfCel(file);
    ASSERT_TRUE(asCel);
    EXPECT_TRUE(std::equal(asCel->pixels(), asCel->pixels() + asCel->pixelCount(), frames[0].pixels()));
    // Black corners around the globe; its middle turns from frame to frame, and the last
    // frame leads back to the first.
    for (const Picture* p : {&frames[0], &frames[22]}) {
        // 0 is the whole word, so the corner must be black with a clear top byte as well.
        EXPECT_EQ(At(*p, 0, 0), 0u);
        EXPECT_EQ(At(*p, 49, 49), 0u);
        EXPECT_NE(At(*p, 25, 25), 0u);
    }
    // 2500 is the 50 x 50 pixels of a frame. Frames 0 and 11 lie far apart and 21 and 22 are
    // neighbours, so a sequence that repeated one picture would fail here.
    EXPECT_FALSE(std::equal(frames[0].pixels(), frames[0].pixels() + 2500, frames[11].pixels()));
    EXPECT_FALSE(std::equal(frames[21].pixels(), frames[21].pixels() + 2500, frames[22].pixels()));
    // After the last frame the first comes again.
    Result<Frame> again = globe.Next();
    // No Rewind comes before this read: the 24th Next wraps round to the first frame by itself.
    ASSERT_TRUE(again);
    EXPECT_TRUE(std::equal(frames[0].pixels(), frames[0].pixels() + 2500, again->picture.pixels()));
}

TEST(FrameSamples, CountSanimHasFourChannelsAtTheirOwnPace) {
    const std::string path = testing::SamplePath("count.sanim");
    if (path.empty()) GTEST_SKIP() << "samples not present";
    auto channels = Open(path);
    ASSERT_EQ(channels.size(), 4u);
    // Channels in the order their first frame comes: 3, 0, 1, 2; their headers give 0, 2, 4
    // and 1 frames a second, and their frames come 300, 120, 60 and 240 ticks apart.
    const struct {
        const char* label;
        int32_t fps;
        int32_t milliseconds;
    } want[] = {{"3", 0, 1252}, {"0", 2, 501}, {"1", 4, 250}, {"2", 1, 1001}};
    for (std::size_t c = 0; c < 4; ++c) {
        // Each channel is read to its end before the next is touched, so reading one must not move
        // another's place.
        FrameSequence& s = *channels[c];
        EXPECT_EQ(s.Label(), want[c].label);
        // A header rate of 0 leaves the fps part out of the text, as for channel 3.
        EXPECT_EQ(s.Describe().Text(), want[c].fps > 0 ? "SANM 32x32, 10 frames, " + std::to_string(want[c].fps) + " fps"
                                                : std::string("SANM 32x32, 10 frames"));
        ASSERT_EQ(s.FrameCount(), 10u);
        for (std::size_t k = 0; k < 10; ++k) {
            Result<Frame> f = s.Next();
            ASSERT_TRUE(f) << c << " " << k;
            EXPECT_EQ(f->picture.width(), 32);
            // The times follow the gaps between frames, not the header's rate: channel 0 says 2
            // fps, yet its 120 ticks give 501 ms, not 500. The tenth frame has no later one to
            // measure to, so its time is left unchecked.
            if (k < 9) {
                EXPECT_EQ(f->milliseconds, want[c].milliseconds) << c << " " << k;
            }
        }
    }
}

TEST(Slides, PicturesJoinedFromTheStreamStayUntilTheNext) {
    testing::TempDir dir;
    const std::string path = dir.Write("show.stream", Join({StreamChunk("SHDR", Bytes(12, 0)), Slide(0, SolidImag(0x7C00)),
                                                            Slide(480, SolidImag(0x001F)), Slide(600, SolidImag(0x03E0))}));
    auto sequences = Open(path);
    ASSERT_EQ(sequences.size(), 1u);
    FrameSequence& show = *sequences[0];
    EXPECT_EQ(show.Describe().Text(), "SLIDES 2x2, 3 pictures");
    EXPECT_EQ(show.StreamTime(1), 480u);
    // A slide lasts until the next one's stream time: 480 - 0 = 480 ticks is 2003 ms and 600 - 480
    // = 120 ticks is 501 ms, at about 4.172 ms a tick. Nothing follows the last slide, so it gets
    // the default.
    const struct {
        uint16_t colour;
        int32_t milliseconds;
    } want[] = {{0x7C00, 2003}, {0x001F, 501}, {0x03E0, kDefaultFrameMilliseconds}};
    for (const auto& w : want) {
        Result<Frame> f = show.Next();
        ASSERT_TRUE(f);
        EXPECT_EQ(At(f->picture, 1, 1), Rgb555To888(w.colour));
        EXPECT_EQ(f->milliseconds, w.milliseconds);
    }
    show.Rewind();
    EXPECT_EQ(At(show.Next()->picture, 0, 0), Rgb555To888(0x7C00));
}

TEST(Slides, AShowLoadedToBeShownIsCountedAsItsSlidesAreAskedFor) {
    testing::TempDir dir;
    const uint16_t colours[] = {0x7C00, 0x03E0, 0x001F, 0x7FFF};
    Bytes file = StreamChunk("SHDR", Bytes(12, 0));
    for (uint32_t k = 0; k < 4; ++k) file = Join({file, Slide(10 * k, SolidImag(colours[k]))});
    const std::string path = dir.Write("show.stream", file);
    Result<LoadedFile> loaded = LoadResourceFile(path);
    ASSERT_TRUE(loaded) << loaded.error().Message();
    ASSERT_TRUE(loaded->frames);
    FrameSequence& show = *loaded->frames;
    // Loading has already taken slide 0 as the picture, which is why the first Next below gives
    // slide 1.
    EXPECT_EQ(At(loaded->picture, 0, 0), Rgb555To888(colours[0]));
    // This has to be checked before FrameCount is asked for or the slides are stepped through;
    // until then the description gives 0 frames, meaning not yet known.
    EXPECT_FALSE(show.Counted());
    EXPECT_EQ(loaded->description.kind, LoadedKind::Slides);
    EXPECT_EQ(loaded->description.frames, 0);
    // Stepping on finds the later slides; after the last comes the first again.
    for (const std::size_t k : {1, 2, 3, 0}) {
        Result<Frame> f = show.Next();
        ASSERT_TRUE(f) << k;
        EXPECT_EQ(At(f->picture, 0, 0), Rgb555To888(colours[k])) << k;
    }
    // Coming round to slide 0 has shown where the show ends. Counted is checked ahead of
    // FrameCount, so that stepping alone must have settled the count.
    EXPECT_TRUE(show.Counted());
    EXPECT_EQ(show.FrameCount(), 4u);
    // Told, it is counted at once.
    const Result<FileDescription> told = DescribeFile(OpenFileSource(path).value());
    ASSERT_TRUE(told);
    EXPECT_EQ(told->Text(), "SLIDES 2x2, 4 pictures");
}

TEST(Slides, PiecesRefusedAfterTheFirstSlideCutTheShowShortThere) {
    testing::TempDir dir;
    // The two good slides are joined apart from the rest because their size is the offset at which
    // the cut must be reported.
    const Bytes two = Join({Slide(0, SolidImag(0x7C00)), Slide(10, SolidImag(0x03E0))});
    // A join piece numbered 1 with no join header ahead of it. The slide placed after it is sound,
    // but must not be counted.
    const Bytes stray = StreamChunk("JOIN", Join({testing::Be32(20), testing::Be32(0), testing::Tag("IMAG"),
                                                  testing::Tag("JDAT"), testing::Be32(1), Bytes{1}}));
    const std::string path = dir.Write("show.stream", Join({two, stray, Slide(30, SolidImag(0x001F))}));
    auto sequences = Open(path);
    ASSERT_EQ(sequences.size(), 1u);
    EXPECT_EQ(sequences[0]->FrameCount(), 2u);
    // The damage doesn't make opening fail: the slides before it stay usable, and the error is
    // kept beside them with the offset where the stray chunk starts.
    const std::optional<Error> cut = sequences[0]->CutShort();
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->offset, static_cast<int64_t>(two.size()));
    EXPECT_EQ(cut->cause, "a join piece comes before its header");
    const Result<FileDescription> told = DescribeFile(OpenFileSource(path).value());
    ASSERT_TRUE(told);
    EXPECT_EQ(told->Text(), "SLIDES 2x2, 2 pictures, cut short at offset " + std::to_string(two.size()));
}

// A stream of both kinds is read as the one whose chunks come first.
TEST(Slides, OfAnAnimationAndASlideShowTheOneSentFirstIsShown) {
    testing::TempDir dir;
    const Bytes animation = Join({testing::SanmCcb(0, 0), testing::SanmFrameChunk(0, 0, 0x7C00)});
    const Bytes slide = Slide(0, SolidImag(0x001F));
    // Both files hold the same chunks and differ only in their order, so the order alone decides
    // which kind is described.
    const struct {
        const char* name;
        Bytes file;
        const char* described;
    } cases[] = {{"animation_first", Join({animation, slide}), "SANM 1x1, 1 frame"},
                 {"slide_first", Join({slide, animation}), "SLIDES 2x2, 1 picture"}};
    for (const auto& c : cases) {
        auto sequences = Open(dir.Write(c.name, c.file));
        ASSERT_EQ(sequences.size(), 1u) << c.name;
        EXPECT_EQ(sequences[0]->Describe().Text(), c.described) << c.name;
    }
}

TEST(Slides, FilesOfNoFrameKindAreRefusedAsSuch) {
    testing::TempDir dir;
    const std::string path = dir.Write("a.cel", Bytes(64, 0));
    // Called directly, since Open would record the expected refusal as a failure. The 64 zero
    // bytes hold no chunk tag, and the .cel name doesn't change the answer.
    const Result<std::vector<std::unique_ptr<FrameSequence>>> sequences = OpenFrameSequences(path);
    ASSERT_FALSE(sequences);
    EXPECT_EQ(sequences.error().code, ErrorCode::NotThisKind);
}

}  // namespace
}  // namespace tarnwick
