// A sound drawn as its amplitude over time.

#include <gtest/gtest.h>

#include <vector>

#include "audio/waveform.h"

namespace tarnwick {
namespace {

constexpr uint32_t B = kWaveformBackground, S = kWaveformSilence, L = 0x0040E060, R = 0x00F09030;

std::vector<uint32_t> Words(const Picture& picture) {
    return {picture.pixels(), picture.pixels() + picture.pixelCount()};
}

TEST(WaveformTest, EachColumnSpansItsLowestToHighestSampleInTheChannelsLane) {
    // Four columns of two frames each; 9 rows put full scale at rows 0 and 8, silence at 4,
    // half scale at 2 and 6.
    Sound sound;
    sound.format = {SoundEncoding::Pcm16, 8000, 1};
    sound.samples = {32767, 32767, -32768, -32768, 0, 0, 16384, -16384};
    auto picture = DrawWaveform(sound, 4, 9);
    ASSERT_TRUE(picture.ok()) << picture.error().Message();
    EXPECT_EQ(picture->order(), PixelOrder::RedHigh);
    const std::vector<uint32_t> expected = {
        L, B, B, B,  //
        B, B, B, B,  //
        B, B, B, L,  //
        B, B, B, L,  //
        S, S, L, L,  //
        B, B, B, L,  //
        B, B, B, L,  //
        B, B, B, B,  //
        B, L, B, B,  //
    };
    EXPECT_EQ(Words(*picture), expected);
}

TEST(WaveformTest, StereoDrawsTwoLanesInTwoColours) {
    Sound sound;
    sound.format = {SoundEncoding::Sdx2, 22050, 2};
    sound.samples = {32767, -32768, 32767, -32768};
    auto picture = DrawWaveform(sound, 2, 6);
    ASSERT_TRUE(picture.ok());
    // Lanes of three rows: full scale at their edges, silence in the middle row of each.
    const std::vector<uint32_t> expected = {L, L, S, S, B, B, B, B, S, S, R, R};
    EXPECT_EQ(Words(*picture), expected);
}

TEST(WaveformTest, SilenceOnlyForAnEmptySoundAndARefusalWhenLanesHaveNoRow) {
    Sound empty;
    empty.format = {SoundEncoding::Pcm16, 8000, 1};
    auto picture = DrawWaveform(empty, 2, 3);
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(Words(*picture), (std::vector<uint32_t>{B, B, S, S, B, B}));

    Sound many = empty;
    many.format.channels = 8;
    EXPECT_FALSE(DrawWaveform(many, 4, 7).ok());
}

}  // namespace
}  // namespace tarnwick
