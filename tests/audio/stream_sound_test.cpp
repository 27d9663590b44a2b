// The sound of hand-made streams: every coding, state across chunks, and bad input.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "audio/sound_builder.h"
#include "audio/stream_sound.h"
#include "stream/stream_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::Bytes;
using testing::FilmHeader;
using testing::Join;
using testing::SampleChunk;
using testing::SoundHeader;
using testing::StreamChunk;
using testing::TempDir;
using testing::TimedFrame;

struct Case {
    const char* name;
    Bytes stream;
    std::vector<int16_t> samples;  // worked out by hand from the coding's rule
    int32_t channels;
    int warnings;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::vector<Case> Cases() {
    const Bytes header = SoundHeader(22050, 1, 16, "SDX2");
    return {
        // n even: n*|n|*2 stands; n odd: added to the last sample.
        {"sdx2_mono", Join({header, SampleChunk(0, {0x02, 0x03, 0xFF, 0x00, 0xFD})}), {8, 26, 24, 0, -18}, 1, 0},
        // The sum is clipped, and the clipped sample is what the next byte adds to.
        {"sdx2_clips", Join({header, SampleChunk(0, {0x80, 0xFF, 0x7F, 0x7E, 0x11, 0x15, 0x01, 0xFD})}),
         {-32768, -32768, -510, 31752, 32330, 32767, 32767, 32749}, 1, 0},
        // The last sample carries over into the next chunk.
        {"sdx2_across_chunks", Join({header, SampleChunk(0, {0x04}), SampleChunk(5, {0x03})}), {32, 50}, 1, 0},
        // Bytes alternate left and right, each channel with its own last sample.
        {"sdx2_stereo", Join({SoundHeader(44100, 2, 16, "SDX2"), SampleChunk(0, {0x02, 0x04, 0x03, 0x05})}),
         {8, 32, 26, 82}, 2, 0},
        {"pcm8", Join({SoundHeader(22050, 1, 8, ""), SampleChunk(0, {0x01, 0xFF, 0x80, 0x7F})}),
         {256, -256, -32768, 32512}, 1, 0},
        {"pcm16_big_endian", Join({SoundHeader(22050, 1, 16, ""), SampleChunk(0, {0x12, 0x34, 0xFF, 0xFE})}),
         {0x1234, -2}, 1, 0},
        // Film chunks and a film header around the sound are passed over.
        {"beside_a_film",
         Join({FilmHeader(8, 4, 1), header, TimedFrame(0, testing::GreyFrame(8, 4, 10)), SampleChunk(0, {0x02})}),
         {8}, 1, 0},
        {"sample_chunk_before_header_skipped", Join({SampleChunk(0, {0x02}), header, SampleChunk(0, {0x04})}), {32}, 1, 1},
        {"other_channel_skipped", Join({header, SampleChunk(0, {0x02}), SampleChunk(0, {0x04}, 3)}), {8}, 1, 1},
        // A stereo chunk of an odd byte count: the unpaired last byte is left out.
        {"stereo_odd_size", Join({SoundHeader(22050, 2, 16, "SDX2"), SampleChunk(0, {0x02, 0x04, 0x06})}), {8, 32}, 2, 1},
        {"pcm16_odd_size", Join({SoundHeader(22050, 1, 16, ""), SampleChunk(0, {0x00, 0x02, 0x07})}), {2}, 1, 1},
        // A byte count past the chunk's end: the bytes that are there.
        {"count_past_chunk", Join({header, SampleChunk(0, {0x02, 0x04}, 0, 0xFFFFFFF0)}), {8, 32}, 1, 1},
        // A shorter count leaves the chunk's padding out.
        {"count_below_chunk", Join({header, SampleChunk(0, {0x02, 0x04, 0x06, 0x08}, 0, 2)}), {8, 32}, 1, 0},
        {"header_of_another_format", Join({header, SampleChunk(0, {0x02}), SoundHeader(44100, 1, 16, "SDX2"),
                                           SampleChunk(5, {0x04})}),
         {8}, 1, 1},
        // A chunk reaching past the end ends the walk; what came before stays.
        {"cut_short", Join({header, SampleChunk(0, {0x02}), testing::Tag("SNDS"), testing::Be32(4000), Bytes(12, 0)}),
         {8}, 1, 1},
    };
}

class StreamSoundCase : public ::testing::TestWithParam<Case> {};

TEST_P(StreamSoundCase, DecodesAsTheRuleSays) {
    const Case& c = GetParam();
    TempDir dir;
    const auto sound = ReadStreamSound(dir.Write("s.stream", c.stream));
    ASSERT_TRUE(sound.ok()) << sound.error().Message();
    EXPECT_EQ(sound->samples, c.samples);
    EXPECT_EQ(sound->format.channels, c.channels);
    EXPECT_EQ(static_cast<int>(sound->warnings.size()), c.warnings);
    for (const Error& warning : sound->warnings) EXPECT_GE(warning.offset, 0) << warning.Message();
}

// Counted rather than decoded, for a listing: the same length, chunks and warnings, and no
// samples held.
TEST_P(StreamSoundCase, CountsWhatItWouldDecode) {
    const Case& c = GetParam();
    TempDir dir;
    const std::string path = dir.Write("s.stream", c.stream);
    const auto counted = ReadStreamSound(path, SoundReading::Count);
    const auto decoded = ReadStreamSound(path);
    ASSERT_TRUE(counted.ok()) << counted.error().Message();
    EXPECT_TRUE(counted->samples.empty());
    EXPECT_EQ(counted->Frames(), decoded->Frames());
    EXPECT_EQ(counted->Frames(), static_cast<int64_t>(c.samples.size()) / c.channels);
    ASSERT_EQ(counted->chunks.size(), decoded->chunks.size());
    for (std::size_t i = 0; i < counted->chunks.size(); ++i) {
        EXPECT_EQ(counted->chunks[i].firstFrame, decoded->chunks[i].firstFrame);
        EXPECT_EQ(counted->chunks[i].streamTime, decoded->chunks[i].streamTime);
    }
    ASSERT_EQ(counted->warnings.size(), decoded->warnings.size());
    for (std::size_t i = 0; i < counted->warnings.size(); ++i)
        EXPECT_EQ(counted->warnings[i].Message(), decoded->warnings[i].Message());
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamSoundCase, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    Bytes stream;
    ErrorCode code;
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

class StreamSoundRefused : public ::testing::TestWithParam<BadCase> {};

TEST_P(StreamSoundRefused, WithAClearError) {
    const BadCase& c = GetParam();
    TempDir dir;
    const auto sound = ReadStreamSound(dir.Write("s.stream", c.stream));
    ASSERT_FALSE(sound.ok());
    EXPECT_EQ(sound.error().code, c.code) << sound.error().Message();
    EXPECT_NE(sound.error().Message().find("s.stream"), std::string::npos) << sound.error().Message();
}

INSTANTIATE_TEST_SUITE_P(
    Streams, StreamSoundRefused,
    ::testing::Values(BadCase{"rate_0", Join({SoundHeader(0, 1, 16, "SDX2"), SampleChunk(0, {2})}), ErrorCode::BadData},
                      BadCase{"no_channels", SoundHeader(22050, 0, 16, "SDX2"), ErrorCode::Unsupported},
                      BadCase{"header_missing", SampleChunk(0, {2, 4}), ErrorCode::BadData},
                      BadCase{"unknown_compression", SoundHeader(22050, 1, 16, "ADP4"), ErrorCode::Unsupported},
                      BadCase{"12_bit", SoundHeader(22050, 1, 12, ""), ErrorCode::Unsupported},
                      BadCase{"header_too_short",
                              testing::TimedChunk("SNDS", 0, 0, "SHDR", Join({Bytes(20, 0), testing::Be32(22050)})),
                              ErrorCode::BadData},
                      BadCase{"no_sound", FilmHeader(8, 4, 1), ErrorCode::NotThisKind},
                      BadCase{"empty_file", Bytes{}, ErrorCode::NotThisKind}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StreamSound, KeepsEachSampleChunksStreamTimeAndPlace) {
    TempDir dir;
    const Bytes stream = Join({SoundHeader(22050, 2, 16, "SDX2", 1), SampleChunk(3, {2, 2, 2, 2}, 1),
                               TimedFrame(8, testing::GreyFrame(8, 4, 10)), SampleChunk(90, {2, 2}, 1)});
    const auto sound = ReadStreamSound(dir.Write("s.stream", stream));
    ASSERT_TRUE(sound.ok()) << sound.error().Message();
    ASSERT_EQ(sound->chunks.size(), 2u);
    EXPECT_EQ(sound->chunks[0].streamTime, 3u);
    EXPECT_EQ(sound->chunks[0].firstFrame, 0);
    EXPECT_EQ(sound->chunks[1].streamTime, 90u);
    EXPECT_EQ(sound->chunks[1].firstFrame, 2);
    EXPECT_EQ(sound->Frames(), 3);
    EXPECT_DOUBLE_EQ(sound->Seconds(), 3.0 / 22050);
}

}  // namespace
}  // namespace tarnwick
