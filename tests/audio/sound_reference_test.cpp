// The real sound samples decoded as FFmpeg decodes them, sample for sample.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "audio/sound_file.h"
#include "support/ffmpeg_tools.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

struct Sample {
    const char* file;
    int32_t rate, channels;
    // The frame count the file's own header gives (the stream's sound header, the COMM chunk).
    int64_t frames;
};

void PrintTo(const Sample& s, std::ostream* out) { *out << s.file; }

class SoundReference : public ::testing::TestWithParam<Sample> {};

TEST_P(SoundReference, MatchesFfmpeg) {
    const Sample& s = GetParam();
    const std::string path = testing::SamplePath(s.file);
    if (path.empty()) GTEST_SKIP() << "samples not present";
    if (!testing::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    const auto sound = ReadSound(path);
    ASSERT_TRUE(sound.ok()) << sound.error().Message();
    EXPECT_TRUE(sound->warnings.empty()) << sound->warnings[0].Message();
    EXPECT_EQ(sound->format.rate, s.rate);
    EXPECT_EQ(sound->format.channels, s.channels);
    EXPECT_EQ(sound->Frames(), s.frames);

    testing::TempDir dir;
    const auto reference = testing::FfmpegSamples(dir, path);
    ASSERT_TRUE(reference.has_value());
    // FFmpeg also plays the padding after the byte count of a stream's last sample chunk;
    // the count, and the sound header, end the sound before it.
    ASSERT_GE(reference->size(), sound->samples.size());
    const auto [ours, theirs] = std::mismatch(sound->samples.begin(), sound->samples.end(), reference->begin());
    EXPECT_EQ(ours, sound->samples.end()) << "first difference at sample " << (ours - sound->samples.begin());
}

INSTANTIATE_TEST_SUITE_P(Samples, SoundReference,
                         ::testing::Values(Sample{"bach_M.stream", 44100, 1, 1292289},
                                           Sample{"NuPlayer.stream", 22050, 1, 270332},
                                           Sample{"Ganymede22.aifc", 22050, 1, 270332},
                                           Sample{"Zap.aiff", 44100, 1, 37888}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

}  // namespace
}  // namespace tarnwick
