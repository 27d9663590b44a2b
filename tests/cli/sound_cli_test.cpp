// tarnwick-cli on sound and films: info's sound facts, audio and movie.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/sound_builder.h"
#include "cli/cli_run.h"
#include "stream/cinepak.h"
#include "stream/stream_builder.h"
#include "support/ffmpeg_tools.h"

namespace tarnwick {
namespace {

using testing::Bytes;
using testing::CliRun;
using testing::Join;
using testing::ReadAll;
using testing::RunCli;
using testing::SampleChunk;
using testing::SoundHeader;
using testing::TempDir;
using testing::TimedFrame;

// Three 8 x 4 grey frames 8 ticks apart (30 a second), and SDX2 sound 2, 4: samples 8, 32.
Bytes FilmWithSound() {
    // An even SDX2 byte n stands for 2 * n * |n| whatever came before it, so 2 gives 8 and 4 gives
    // 32. The sample chunk lies between the first two frames, so readers of picture and sound must
    // each step over the other's chunks.
    return Join({testing::FilmHeader(8, 4, 3), SoundHeader(22050, 1, 16, "SDX2"),
                 TimedFrame(0, testing::GreyFrame(8, 4, 10)), SampleChunk(1, {0x02, 0x04}),
                 TimedFrame(8, testing::GreyFrame(8, 4, 20)), TimedFrame(16, testing::GreyFrame(8, 4, 30))});
}

TEST(CliSound, InfoTellsFramesASecondAndSound) {
    TempDir dir;
    const std::string film = dir.Write("film.str", FilmWithSound());
    // With an empty compression name the sound is described by its sample width instead, here
    // "8-bit". Eight bytes of 8-bit stereo are four sample pairs, which rounds to 0.0 s.
    const std::string soundOnly = dir.Write("sound.str", Join({SoundHeader(44100, 2, 8, ""), SampleChunk(0, Bytes(8, 0))}));
    // The picture reader refuses a film 5000 pixels wide; its sound is still told.
    const std::string refusedFilm = dir.Write(
        "wide.str", Join({testing::FilmHeader(5000, 4, 1), SoundHeader(22050, 1, 16, ""), SampleChunk(0, Bytes(4, 0))}));
    const std::string aiff = dir.Write(
        "zap.aiff", testing::AiffFile("AIFF", {testing::CommChunk(1, 2, 16, testing::Extended(22050)),
                                               testing::SsndChunk(Bytes(4, 0))}));
    const CliRun r = RunCli(dir, {"info", film, soundOnly, refusedFilm, aiff});
    EXPECT_EQ(r.status, 0) << r.err;
    // The lines come in the order of the arguments. The refused film loses its picture facts but
    // keeps its sound line, and it does not change the exit status.
    EXPECT_EQ(r.out, film + ": STREAM 8x4, cvid, 3 frames, 30 fps, sound SDX2 22050 Hz mono, 0.0 s\n" + soundOnly +
                         ": STREAM sound 8-bit 44100 Hz stereo, 0.0 s\n" + refusedFilm +
                         ": STREAM sound 16-bit 22050 Hz mono, 0.0 s\n" + aiff + ": AIFF 16-bit 22050 Hz mono, 0.0 s\n");
}

TEST(CliSound, InfoOnTheSamples) {
    TempDir dir;
    // The seconds are sample count over rate: the 270332 samples of Ganymede22.aifc at 22050 Hz
    // last 12.26 s, shown as 12.3.
    const std::pair<const char*, const char*> samples[] = {
        {"NuPlayer.stream", "STREAM 160x120, cvid, 367 frames, 30 fps, sound SDX2 22050 Hz mono, 12.3 s"},
        {"Ganymede.cv.Moov.FILM", "STREAM 160x120, cvid, 367 frames, 30 fps"},
        {"bach_M.stream", "STREAM sound SDX2 44100 Hz mono, 29.3 s"},
        {"Ganymede22.aifc", "AIFC SDX2 22050 Hz mono, 12.3 s"},
        {"Zap.aiff", "AIFF 16-bit 44100 Hz mono, 0.9 s"},
    };
    for (const auto& [name, description] : samples) {
        const std::string path = testing::SamplePath(name);
        // GTEST_SKIP returns from the test, so the first missing sample ends the loop and the
        // names after it are not tried.
        if (path.empty()) GTEST_SKIP() << "samples not present";
        const CliRun r = RunCli(dir, {"info", path});
        EXPECT_EQ(r.out, path + ": " + description + "\n");
    }
}

TEST(CliSound, AudioWritesEachFilesSoundBesideIt) {
    TempDir dir;
    const std::string film = dir.Write("film.str", FilmWithSound());
    const std::string aiff = dir.Write(
        "zap.aiff", testing::AiffFile("AIFF", {testing::CommChunk(1, 2, 8, testing::Extended(8000)),
                                               testing::SsndChunk({0x01, 0xFF})}));
    const CliRun r = RunCli(dir, {"audio", film, aiff});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, film + ".wav: SDX2 22050 Hz mono, 0.0 s\n" + aiff + ".wav: 8-bit 8000 Hz mono, 0.0 s\n");
    const Bytes wav = ReadAll(film + ".wav"), aiffWav = ReadAll(aiff + ".wav");
    // A 44-byte WAV header and two 16-bit samples make 48 bytes. The samples therefore start at
    // offset 44, low byte first: 8 is 08 00 and 32 is 20 00.
    ASSERT_EQ(wav.size(), 48u);
    EXPECT_EQ(Bytes(wav.begin(), wav.begin() + 4), testing::Tag("RIFF"));
    EXPECT_EQ(Bytes(wav.begin() + 44, wav.end()), (Bytes{8, 0, 32, 0}));
    ASSERT_EQ(aiffWav.size(), 48u);
    // AIFF's 8-bit samples are signed and become the high byte of a 16-bit one: 0x01 turns into
    // 0x0100 and 0xFF, which is -1, into 0xFF00.
    EXPECT_EQ(Bytes(aiffWav.begin() + 44, aiffWav.end()), (Bytes{0x00, 0x01, 0x00, 0xFF}));  // 256, -256
    // A plain return rather than a skip: the byte checks above have already run and should count
    // as passed without FFmpeg.
    if (!testing::HaveFfmpeg()) return;
    EXPECT_EQ(testing::ProbeValue(testing::FfprobeStream(dir, film + ".wav", "a:0", "sample_rate,channels"),
                                  "sample_rate"),
              "22050");
}

TEST(CliSound, AudioOutputOptionAndRefusals) {
    TempDir dir;
    const std::string a = dir.Write("a.str", FilmWithSound()), b = dir.Write("b.str", FilmWithSound());
    const std::filesystem::path out = dir.path() / "out";
    // The folder must exist before the runs below, as the second one counts on -o naming a
    // directory.
    std::filesystem::create_directory(out);

    // Two inputs cannot share one output file, so the command line is refused with status 2 before
    // anything is written.
    CliRun r = RunCli(dir, {"audio", "-o", (dir.path() / "one.wav").string(), a, b});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "one.wav"));
    // Given a folder, -o puts each sound there under its input's full name plus ".wav", so a.str
    // becomes a.str.wav.
    r = RunCli(dir, {"audio", "-o", out.string(), a, b});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(out / "a.str.wav").size(), 48u);
    EXPECT_EQ(ReadAll(out / "b.str.wav").size(), 48u);
    r = RunCli(dir, {"audio", "-o", (dir.path() / "named.wav").string(), a});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(dir.path() / "named.wav").size(), 48u);

    // No sound, a sample chunk without a header, and a link at the target leading to the input.
    const std::string text = dir.Write("notes.txt", {'h', 'i'});
    const std::string headless = dir.Write("headless.str", SampleChunk(0, {2}));
    // The runs above all used -o, so a.wav's default place beside the input is still free for the
    // link; create_symlink would throw if the name were taken. Writing through this link would
    // overwrite the film itself.
    std::filesystem::create_symlink(a, a + ".wav");
    const Bytes before = ReadAll(a);
    r = RunCli(dir, {"audio", text, headless, a});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(text + ": no sound found"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(headless + ": at offset 0: sample chunks but no sound header"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(a + ".wav: refused"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(text + ".wav"));
    EXPECT_FALSE(std::filesystem::exists(headless + ".wav"));
    // The message alone would not prove that the link was left unfollowed; the unchanged bytes of
    // the input do.
    EXPECT_EQ(ReadAll(a), before);
}

TEST(CliSound, MovieRefusesSoundOnlyStreamsAndOtherContainers) {
    TempDir dir;
    const std::string sound = dir.Write("sound.str", Join({SoundHeader(22050, 1, 16, "SDX2"), SampleChunk(0, {2})}));
    CliRun r = RunCli(dir, {"movie", sound});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("'tarnwick-cli audio'"), std::string::npos) << r.err;
    const std::string film = dir.Write("film.str", FilmWithSound());
    // Here the film is good and the container is what is refused: .mp4 gives status 2, as does the
    // call below with two inputs.
    r = RunCli(dir, {"movie", "-o", (dir.path() / "film.mp4").string(), film});
    EXPECT_EQ(r.status, 2);
    r = RunCli(dir, {"movie", film, sound});
    EXPECT_EQ(r.status, 2);
    // A fifth entry would mean that a refused run had left a movie, or part of one, behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4);  // inputs, .out, .err
}

// Every frame of `movie` as FFmpeg decodes it, against our decoder on the stream's frames.
void ExpectFramesDecodeAsOurs(const TempDir& dir, const std::string& movie, const Bytes& stream, int width,
                              int height) {
    const auto decoded = testing::FfmpegRgbFrames(dir, movie);
    ASSERT_TRUE(decoded.has_value());
    const std::vector<Bytes> frames = testing::FilmFrames(stream);
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    // Three bytes a pixel, red, green, blue. The check catches lost or doubled frames and keeps
    // the pointer arithmetic below inside the buffer.
    ASSERT_EQ(decoded->size(), frames.size() * pixels * 3);
    // One decoder and one picture serve the whole film, because a Cinepak frame may reuse
    // codebooks and leave blocks as earlier frames set them. Fresh ones for each frame would break
    // such frames.
    CinepakDecoder decoder;
    std::vector<uint32_t> picture(pixels, 0);
    // Counts every wrong pixel, but just the first three get a message of their own, so a film
    // that is wrong throughout does not flood the log.
    int mismatched = 0;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        ASSERT_TRUE(decoder.DecodeFrame(frames[f].data(), frames[f].size(), picture.data(), width, height).ok());
        for (std::size_t i = 0; i < pixels; ++i) {
            // Frame 1, pixel 5 of an 8 x 4 film is at byte (1 * 32 + 5) * 3 = 111.
            const uint8_t* want = decoded->data() + (f * pixels + i) * 3;
            const int red = picture[i] >> 16 & 0xFF, green = picture[i] >> 8 & 0xFF, blue = picture[i] & 0xFF;
            // The green channel's rounding differs by one (see the Cinepak reference test).
            if (red != want[0] || blue != want[2] || std::abs(green - want[1]) > 1)
                if (++mismatched <= 3) ADD_FAILURE() << "frame " << f << " pixel " << i;
        }
    }
    EXPECT_EQ(mismatched, 0);
}

TEST(CliSound, MovieOfTheSampleFilmPlaysAsItsStream) {
    const std::string sample = testing::SamplePath("NuPlayer.stream");
    if (sample.empty()) GTEST_SKIP() << "samples not present";
    if (!testing::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    const std::string stream = dir.Write("NuPlayer.stream", ReadAll(sample));
    for (const std::string ext : {".mkv", ".avi"}) {
        SCOPED_TRACE(ext);
        const std::string movie = (dir.path() / ("film" + ext)).string();
        const CliRun r = RunCli(dir, {"movie", "-o", movie, stream});
        ASSERT_EQ(r.status, 0) << r.err;
        // ffprobe knows nb_read_frames only after going through the stream and counting, unlike
        // the rate and codec name, which it reports without that.
        const std::string video = testing::FfprobeStream(dir, movie, "v:0", "codec_name,avg_frame_rate,nb_read_frames", true);
        EXPECT_EQ(testing::ProbeValue(video, "codec_name"), "cinepak");
        EXPECT_EQ(testing::ProbeValue(video, "nb_read_frames"), "367");
        // 8 ticks of 184/44100 s: 29.96 frames a second.
        int num = 0, den = 1;
        // ffprobe gives the rate as a fraction, so both numbers must be read. 44100 / (8 * 184) is
        // 29.96, which lies within the 0.05 allowed around 30.
        ASSERT_EQ(std::sscanf(testing::ProbeValue(video, "avg_frame_rate").c_str(), "%d/%d", &num, &den), 2) << video;
        EXPECT_NEAR(static_cast<double>(num) / den, 30.0, 0.05);
        const std::string audio = testing::FfprobeStream(dir, movie, "a:0", "codec_name,sample_rate,channels");
        // The stream's SDX2 sound is stored in the movie decoded, as 16-bit PCM, at its own rate
        // and channel count.
        EXPECT_EQ(testing::ProbeValue(audio, "codec_name"), "pcm_s16le");
        EXPECT_EQ(testing::ProbeValue(audio, "sample_rate"), "22050");
        EXPECT_EQ(testing::ProbeValue(audio, "channels"), "1");
        ExpectFramesDecodeAsOurs(dir, movie, ReadAll(stream), 160, 120);
        // The movie's sound is the stream's, sample for sample.
        const auto movieSound = testing::FfmpegSamples(dir, movie);
        ASSERT_TRUE(movieSound.has_value());
        ASSERT_EQ(RunCli(dir, {"audio", "-o", (dir.path() / "s.wav").string(), stream}).status, 0);
        // The optionals themselves are compared. movieSound is known to hold samples, so a WAV
        // that FFmpeg could not read fails here too.
        EXPECT_EQ(movieSound, testing::FfmpegSamples(dir, (dir.path() / "s.wav").string()));
    }
}

// The sample film with a fill chunk four bytes short, as other copies of the kit's film
// are: the size field after it holds the next chunk's "FILM". FFmpeg's reader stops
// there; ours gets past it, and gives the kit's whole sound and every frame.
TEST(CliSound, TheSampleFilmWithAChunkOutOfPlaceGivesAllItsSoundAndFrames) {
    const std::string sample = testing::SamplePath("NuPlayer.stream");
    const std::string kitSound = testing::SamplePath("Ganymede22.aifc");
    if (sample.empty() || kitSound.empty()) GTEST_SKIP() << "samples not present";
    if (!testing::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    Bytes bytes = ReadAll(sample);
    constexpr std::size_t kFillAt = 458232;
    // The offset fits one particular copy of the sample. Checking for a fill chunk of 520 bytes
    // there stops the test before it patches the wrong place in another copy.
    ASSERT_EQ(Bytes(bytes.begin() + kFillAt, bytes.begin() + kFillAt + 8), Join({testing::Tag("FILL"), testing::Be32(520)}));
    const Bytes shorter = testing::Be32(516);
    // Only the size after the tag changes. A reader stepping by it lands on 458232 + 516 = 458748,
    // four bytes before the next chunk at 458752, and so takes filler for a tag and "FILM" for a
    // size.
    std::copy(shorter.begin(), shorter.end(), bytes.begin() + kFillAt + 4);
    TempDir dir;
    const std::string stream = dir.Write("Damaged.stream", bytes);

    const std::string wav = (dir.path() / "s.wav").string();
    ASSERT_EQ(RunCli(dir, {"audio", "-o", wav, stream}).status, 0);
    const auto ours = testing::FfmpegSamples(dir, wav);
    const auto kit = testing::FfmpegSamples(dir, kitSound);
    ASSERT_TRUE(ours && kit);
    EXPECT_EQ(kit->size(), 270332u);
    EXPECT_EQ(*ours, *kit);
    const auto ffmpegReads = testing::FfmpegSamples(dir, stream);
    ASSERT_TRUE(ffmpegReads);
    // Strictly fewer samples show that the patch really does stop FFmpeg's reader. It also keeps
    // std::equal below, which walks the length of the first range, inside ours.
    ASSERT_LT(ffmpegReads->size(), ours->size());
    EXPECT_TRUE(std::equal(ffmpegReads->begin(), ffmpegReads->end(), ours->begin()));

    const std::string movie = (dir.path() / "film.mkv").string();
    const CliRun made = RunCli(dir, {"movie", "-o", movie, stream});
    ASSERT_EQ(made.status, 0) << made.err;
    // Getting past the misplaced chunk is no error and no warning: stderr stays empty.
    EXPECT_EQ(made.err, "");
    const std::string video = testing::FfprobeStream(dir, movie, "v:0", "nb_read_frames", true);
    EXPECT_EQ(testing::ProbeValue(video, "nb_read_frames"), "367");

    const CliRun info = RunCli(dir, {"info", stream});
    // The same description as the undamaged sample gets, so info finds all frames and the full
    // sound length as well.
    EXPECT_EQ(info.out, stream + ": STREAM 160x120, cvid, 367 frames, 30 fps, sound SDX2 22050 Hz mono, 12.3 s\n");
}

TEST(CliSound, MovieOfAHandMadeFilmByDefaultBesideIt) {
    if (!testing::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    const Bytes frames = Join({TimedFrame(0, testing::GreyFrame(8, 4, 10)), TimedFrame(8, testing::GreyFrame(8, 4, 20)),
                               TimedFrame(16, testing::GreyFrame(8, 4, 30))});
    const Bytes grey = testing::GreyFrame(8, 4, 40);
    // Time 24 carries on the 8-tick spacing of the three frames before it, and makes this the
    // fourth frame that the "EZFL" header announces.
    const Bytes ezflFrame = testing::TimedChunk(
        "EZFL", 24, 0, "FRME", Join({testing::Be32(8), testing::Be32(static_cast<uint32_t>(grey.size())), grey}));
    struct Case {
        const char* name;
        Bytes film;
        Bytes frames;  // the frame chunks alone, as the movie must hold them
    };
    // Every start a film may have: its header as a film chunk, as an "EZFL" chunk, or bare.
    const Case cases[] = {
        {"film chunk", FilmWithSound(), frames},
        {"EZFL chunks", Join({testing::FilmHeader(8, 4, 4, "cvid", "EZFL"), frames, ezflFrame}), Join({frames, ezflFrame})},
        {"bare header", Join({testing::BareFilmHeader(8, 4, 3, 16), frames}), frames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so the movie checked is the one this run made and not one
        // left by the case before.
        TempDir dir;
        const std::string film = dir.Write("film.str", c.film);
        const CliRun r = RunCli(dir, {"movie", film});
        ASSERT_EQ(r.status, 0) << r.err;
        // Without -o the movie is named after the input plus ".mkv". Our side decodes the bare
        // frame chunks, so how the film starts matters to the command alone.
        ExpectFramesDecodeAsOurs(dir, film + ".mkv", c.frames, 8, 4);
    }
    TempDir dir;
    const std::string film = dir.Write("film.str", FilmWithSound());
    const CliRun r = RunCli(dir, {"movie", film});
    EXPECT_EQ(r.out, film + ".mkv: 3 frames, SDX2 22050 Hz mono, 0.0 s\n");
    // Both samples of FilmWithSound come back exactly, so a hand-made film keeps its sound in the
    // default container too.
    EXPECT_EQ(testing::FfmpegSamples(dir, film + ".mkv"), (std::vector<int16_t>{8, 32}));
}

}  // namespace
}  // namespace tarnwick
