// Where a decoded sound stands against its stream's clock.

#include <gtest/gtest.h>

#include "audio/sound_timing.h"

namespace tarnwick {
namespace {

// 1000 Hz mono: a second of sound in two chunks, the second one starting at stream time
// 240 (1.0015 s, since the clock runs at 44100 / 184 ticks a second).
Sound TwoChunks() {
    Sound sound;
    sound.format = {SoundEncoding::Pcm16, 1000, 1};
    sound.samples.assign(1000, 0);
    sound.chunks = {{24, 0}, {240, 600}};
    return sound;
}

TEST(SoundTimingTest, StreamTimeAndSampleFrameMapThroughTheChunkThatHoldsThem) {
    const Sound sound = TwoChunks();
    const double tick = 184 / 44100.0;
    EXPECT_EQ(SoundFrameAt(sound, 0.0), 0);  // before the sound starts
    EXPECT_EQ(SoundFrameAt(sound, 24 * tick), 0);
    EXPECT_EQ(SoundFrameAt(sound, 24 * tick + 0.25), 250);
    EXPECT_EQ(SoundFrameAt(sound, 240 * tick), 600);
    EXPECT_EQ(SoundFrameAt(sound, 240 * tick + 0.1), 700);
    EXPECT_EQ(SoundFrameAt(sound, 100.0), 1000);  // after its end
    EXPECT_DOUBLE_EQ(SoundSecondsAt(sound, 0), 24 * tick);
    EXPECT_DOUBLE_EQ(SoundSecondsAt(sound, 599), 24 * tick + 0.599);
    EXPECT_DOUBLE_EQ(SoundSecondsAt(sound, 700), 240 * tick + 0.1);
}

TEST(SoundTimingTest, ASoundFileStartsAtZero) {
    Sound sound;
    sound.container = SoundContainer::Aiff;
    sound.format = {SoundEncoding::Pcm16, 8000, 2};
    sound.samples.assign(16000, 0);
    EXPECT_EQ(SoundFrameAt(sound, 0.5), 4000);
    EXPECT_DOUBLE_EQ(SoundSecondsAt(sound, 8000), 1.0);
}

}  // namespace
}  // namespace tarnwick
