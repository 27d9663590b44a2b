// WAV files: the header byte for byte, and the samples as FFmpeg reads them back.

#include <gtest/gtest.h>

#include "audio/wav.h"
#include "stream/cinepak_frames.h"
#include "support/ffmpeg_tools.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::Bytes;

TEST(Wav, WritesTheHeaderAndLittleEndianSamples) {
    Sound sound;
    // The coding names how the source was stored; the samples are already decoded, so the header
    // must still say 16-bit PCM.
    sound.format = {SoundEncoding::Sdx2, 22050, 2};
    sound.samples = {0x1234, -2, 32767, -32768};
    testing::TempDir dir;
    const std::string path = (dir.path() / "s.wav").string();
    ASSERT_TRUE(WriteWav(path, sound, Naming::ByUser).ok());
    // The RIFF size of 44 is the 36 header bytes that follow that field plus 8 bytes of samples.
    const Bytes want = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                        16, 0, 0, 0,             // format chunk size
                        1, 0, 2, 0,              // PCM, 2 channels
                        0x22, 0x56, 0, 0,        // 22050 Hz
                        0x88, 0x58, 0x01, 0,     // 88200 bytes a second
                        4, 0, 16, 0,             // 4 bytes a frame, 16 bits
                        'd', 'a', 't', 'a', 8, 0, 0, 0,
                        0x34, 0x12, 0xFE, 0xFF, 0xFF, 0x7F, 0x00, 0x80};
    EXPECT_EQ(testing::ReadAll(path), want);
    // The skip comes after the byte comparison, so the header is checked even where FFmpeg is
    // absent.
    if (!testing::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    EXPECT_EQ(testing::FfmpegSamples(dir, path), sound.samples);
}

TEST(Wav, RefusesWhatTheFormatCannotHold) {
    // WavHeader takes only a format and a count, so the oversized case needs no samples in memory.
    EXPECT_EQ(WavHeader({SoundEncoding::Pcm16, 22050, 1}, std::size_t{1} << 31).error().code, ErrorCode::TooLarge);
    EXPECT_EQ(WavHeader({SoundEncoding::Pcm16, 0, 1}, 4).error().code, ErrorCode::BadData);
    // No samples is not an error: the file written is the header alone.
    Sound empty;
    empty.format = {SoundEncoding::Pcm16, 8000, 1};
    testing::TempDir dir;
    const std::string path = (dir.path() / "empty.wav").string();
    ASSERT_TRUE(WriteWav(path, empty, Naming::ByUser).ok());
    EXPECT_EQ(testing::ReadAll(path).size(), kWavHeaderBytes);
}

}  // namespace
}  // namespace tarnwick
