// Sound as the last kind of file: its samples and the waveform that stands for it.

#include "load/sound_loader.h"

#include <gtest/gtest.h>

#include "audio/sound_builder.h"
#include "stream/stream_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::Bytes;

TEST(SoundLoader, SoundFilesAndSoundOnlyStreamsGiveTheirSoundAndAWaveform) {
    const testing::TempDir dir;
    // 8-bit AIFF: 0x40 widens to 0x4000.
    const std::string aiff = dir.Write("zap.aiff", testing::AiffFile("AIFF", {testing::CommChunk(1, 3, 8, testing::Extended(11025)),
                                                                             testing::SsndChunk({0x40, 0x00, 0xC0})}));
    // Stereo samples with the high byte first: 01 00 is 256 and FF 00 is -256.
    const std::string stream = dir.Write("voice.stream", testing::Join({testing::SoundHeader(22050, 2, 16, {}),
                                                                        testing::SampleChunk(0, {0x01, 0x00, 0xFF, 0x00})}));
    // The rate and samples are the ones built into each file; in the AIFF the byte 0xC0 is -64 as
    // a signed value and widens to -0x4000.
    const struct {
        std::string path;
        int32_t rate;
        std::vector<int16_t> samples;
    } cases[] = {{aiff, 11025, {0x4000, 0, -0x4000}}, {stream, 22050, {256, -256}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Result<LoadedSound> loaded = LoadSoundFile(c.path);
        ASSERT_TRUE(loaded.ok()) << loaded.error().Message();
        EXPECT_EQ(loaded->sound.format.rate, c.rate);
        EXPECT_EQ(loaded->sound.samples, c.samples);
        // The waveform has the same size for three mono samples as for a single stereo pair, so
        // its size does not follow the length of the sound.
        EXPECT_EQ(loaded->waveform.width(), 320);
        EXPECT_EQ(loaded->waveform.height(), 240);
        EXPECT_EQ(loaded->waveform.order(), PixelOrder::RedHigh);
    }
    // A film header alone, with no frames and no sound header, is turned down as another kind of
    // file rather than as damaged sound.
    const Result<LoadedSound> film = LoadSoundFile(dir.Write("film", testing::FilmHeader(8, 4, 0)));
    ASSERT_FALSE(film.ok());
    EXPECT_EQ(film.error().code, ErrorCode::NotThisKind);
}

}  // namespace
}  // namespace tarnwick
