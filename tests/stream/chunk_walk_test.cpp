// One walk for every reader of a stream: each gets past a chunk out of place as the film
// does, and each stops where the others stop.

#include <gtest/gtest.h>

#include <string>

#include "audio/sound_builder.h"
#include "audio/stream_sound.h"
#include "core/bytes.h"
#include "stream/animation_builder.h"
#include "stream/film_index.h"
#include "stream/film_stream.h"
#include "stream/join.h"
#include "stream/sanm.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::Bytes;
using testing::GreyFrame;
using testing::Join;
using testing::TimedFrame;

// A film's header, its sound's header, its first frame and first sound.
Bytes Head() {
    return Join({testing::FilmHeader(8, 4, 3), testing::SoundHeader(22050, 1, 16, "SDX2"),
                 TimedFrame(0, GreyFrame(8, 4, 10)), testing::SampleChunk(0, {0x02})});
}

// The head, then `damage`, then more of the film and sound, a streamed animation and a slide.
Bytes StreamWith(const Bytes& damage) {
    return Join({Head(), damage, TimedFrame(8, GreyFrame(8, 4, 20)), testing::SampleChunk(5, {0x04}), testing::SanmCcb(10, 1),
                 testing::SanmFrameChunk(10, 1, 0x7C00), testing::Slide(12, testing::SolidImag(0x03E0)),
                 TimedFrame(16, GreyFrame(8, 4, 30))});
}

struct Readers {
    Result<Sound> sound = MakeError(ErrorCode::BadData, "not read");
    Result<FilmIndex> index = MakeError(ErrorCode::BadData, "not read");
    Result<SanmStream> sanm = MakeError(ErrorCode::BadData, "not read");
    std::size_t slides = 0;
    std::optional<Error> slidesCut;
    std::vector<uint32_t> filmFrames;  // the grey of each frame the film shows before it wraps
    std::optional<Error> filmCut;
};

Readers ReadWithEveryReader(const Bytes& bytes) {
    testing::TempDir dir;
    std::shared_ptr<ByteSource> source = OpenFileSource(dir.Write("s.stream", bytes)).value();
    Readers r;
    r.sound = ReadStreamSound(*source);
    r.index = IndexFilm(*source);
    r.sanm = ReadSanm(*source);
    JoinedIndex joined(*source, MakeTag("IMAG"));
    joined.ReachEnd();
    r.slides = joined.Found();
    r.slidesCut = joined.CutShort();
    Result<FilmStream> film = FilmStream::Open(source);
    if (!film) return r;
    int64_t offset = -1;
    while (film->offset() > offset) {
        offset = film->offset();
        r.filmFrames.push_back(film->picture().pixels()[0]);
        if (!film->Next()) break;
    }
    r.filmCut = film->walkCutShort();
    return r;
}

TEST(ChunkWalk, EveryReaderGetsPastASizeFieldHoldingFilm) {
    // Four stray bytes: where the next size field should be stands the next chunk's "FILM".
    const Readers r = ReadWithEveryReader(StreamWith(testing::Tag("PAD!")));
    ASSERT_TRUE(r.sound) << r.sound.error().Message();
    EXPECT_EQ(r.sound->samples, (std::vector<int16_t>{8, 32}));
    EXPECT_TRUE(r.sound->warnings.empty());
    ASSERT_TRUE(r.index) << r.index.error().Message();
    ASSERT_EQ(r.index->frames.size(), 3u);
    EXPECT_EQ(r.index->frames[2].time, 16u);
    EXPECT_FALSE(r.index->cutShort);
    ASSERT_TRUE(r.sanm) << r.sanm.error().Message();
    EXPECT_EQ(r.sanm->FrameCount(), 1u);
    EXPECT_EQ(r.slides, 1u);
    EXPECT_FALSE(r.slidesCut);
    EXPECT_EQ(r.filmFrames, (std::vector<uint32_t>{testing::GreyWord(10), testing::GreyWord(20), testing::GreyWord(30)}));
}

TEST(ChunkWalk, EveryReaderStopsAtTheSameBrokenChunk) {
    // A chunk of size 0 after the first frame and sound.
    const Bytes zero = Join({testing::Tag("XTRA"), testing::Be32(0)});
    const auto at = static_cast<int64_t>(Head().size());
    const Readers r = ReadWithEveryReader(StreamWith(zero));
    ASSERT_TRUE(r.sound) << r.sound.error().Message();
    EXPECT_EQ(r.sound->samples, (std::vector<int16_t>{8}));
    ASSERT_EQ(r.sound->warnings.size(), 1u);
    EXPECT_EQ(r.sound->warnings[0].offset, at);
    ASSERT_TRUE(r.index) << r.index.error().Message();
    EXPECT_EQ(r.index->frames.size(), 1u);
    ASSERT_TRUE(r.index->cutShort);
    EXPECT_EQ(r.index->cutShort->offset, at);
    ASSERT_FALSE(r.sanm);
    EXPECT_EQ(r.sanm.error().code, ErrorCode::NotThisKind);
    EXPECT_EQ(r.slides, 0u);
    ASSERT_TRUE(r.slidesCut);
    EXPECT_EQ(r.slidesCut->offset, at);
    EXPECT_EQ(r.filmFrames, (std::vector<uint32_t>{testing::GreyWord(10)}));
    ASSERT_TRUE(r.filmCut);
    EXPECT_EQ(r.filmCut->offset, at);
}

}  // namespace
}  // namespace tarnwick
