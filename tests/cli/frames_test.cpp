// tarnwick-cli on 3DO streams: convert, frames and info.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "cli/cli_run.h"
#include "cli/movie_writer.h"
#include "formats/cel_decoder.h"
#include "stream/stream_builder.h"
#include "support/ffmpeg_tools.h"

namespace tarnwick {
namespace {

using testing::Bytes;
using testing::CliRun;
using testing::FilmFrame;
using testing::GreyWord;
using testing::Join;
using testing::ReadAll;
using testing::RunCli;
using testing::TempDir;

// y 100, u 50, v 0: red 100, green 75, blue 200.
constexpr uint32_t kColourWord = 0x00644BC8;

// All pixels of such a frame are alike, so one word is enough to tell frames apart and to build
// the whole expected file with Bmp.
Bytes Grey(uint8_t level) { return FilmFrame(testing::GreyFrame(8, 4, level)); }
Bytes Colour() { return FilmFrame(testing::ColourFrame(8, 4, 100, 50, 0)); }

// The BMP file of an 8 x 4 frame of one word, stored as the frame holds it.
Bytes Bmp(uint32_t word) {
    // The file size is 54 header bytes plus 8 * 4 * 4 = 128 of pixels, 182 in all. The 128 appears
    // again as the image size in the info header.
    Bytes b = {'B', 'M', 182, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                   // file header
               40, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0,  // info header
               128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Each of the 32 pixels goes out lowest byte first, so 0x00644BC8 becomes C8 4B 64 00. As the
    // pixels are equal, the order of rows does not show here; the real film test covers that.
    for (int i = 0; i < 32; ++i)
        for (int shift : {0, 8, 16, 24}) b.push_back(static_cast<uint8_t>(word >> shift));
    return b;
}

// The header of a 160 x 120 frame's BMP file.
const Bytes kFilmBmpHeader = {'B', 'M', 0x36, 0x2C, 0x01, 0, 0, 0, 0, 0, 54, 0, 0, 0,                 // file header
                              40, 0, 0, 0, 160, 0, 0, 0, 120, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0,  // info header
                              0x00, 0x2C, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Frames of grey 10, the colour and grey 30, with a stream header and a film chunk that
// is no frame between them.
Bytes ThreeFrameStream() {
    // The header is given 4 as its count although only three chunks give pictures. That keeps the
    // number info prints apart from the number frames writes.
    return Join({testing::FilmHeader(8, 4, 4), Grey(10), testing::StreamChunk("SHDR", Bytes(8, 0)), Colour(),
                 testing::FilmChunk("XXXX", Bytes(12, 0)), Grey(30)});
}

TEST(CliStream, ConvertWritesTheFirstFrameWithoutExchangingRedAndBlue) {
    TempDir dir;
    // The coloured frame comes first because a grey one has equal red and blue and would look
    // right even with the two exchanged.
    const std::string stream = dir.Write("clip.str", Join({testing::FilmHeader(8, 4, 2), Colour(), Grey(10)}));
    const CliRun r = RunCli(dir, {"convert", stream});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, stream + " -> " + stream + ".bmp\n");
    const Bytes bmp = ReadAll(stream + ".bmp");
    EXPECT_EQ(bmp, Bmp(kColourWord));
    // The iterators below reach byte 58, so a short file has to end the test here.
    ASSERT_GT(bmp.size(), 58u);
    EXPECT_EQ(Bytes(bmp.begin() + 54, bmp.begin() + 58), (Bytes{0xC8, 0x4B, 0x64, 0x00}));  // B G R x
}

TEST(CliStream, FramesWritesEachFrameOnceInFileOrder) {
    TempDir dir;
    const std::string stream = dir.Write("clip.str", ThreeFrameStream());
    const std::filesystem::path out = dir.path() / "out";
    std::filesystem::create_directory(out);
    const std::string beside = stream, inOut = (out / "clip.str").string();
    // The same stream goes through both forms of the command; only the folder of the outputs
    // differs, since the file names keep the name of the stream in both.
    for (const auto& [args, base] : {std::pair{std::vector<std::string>{"frames", stream}, beside},
                                     std::pair{std::vector<std::string>{"frames", "-o", out.string(), stream}, inOut}}) {
        SCOPED_TRACE(base);
        const CliRun r = RunCli(dir, args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "3 frames written\n");
        EXPECT_EQ(ReadAll(base + "_fr_0.bmp"), Bmp(GreyWord(10)));
        // Number 1 is the coloured frame although a stream header lies between it and the first:
        // the numbers count frames, not chunks.
        EXPECT_EQ(ReadAll(base + "_fr_1.bmp"), Bmp(kColourWord));
        EXPECT_EQ(ReadAll(base + "_fr_2.bmp"), Bmp(GreyWord(30)));
        EXPECT_FALSE(std::filesystem::exists(base + "_fr_3.bmp"));
    }
}

TEST(CliStream, FramesSkipsAPauseBeforeTheFirstFrame) {
    // The walk from a bare film header meets the stream header first: the stream opens
    // with no frame decoded yet.
    TempDir dir;
    // The XTRA and SHDR chunks ahead of the only frame must use up no number, so the grey frame is
    // still number 0.
    const std::string stream = dir.Write("bare.str", Join({testing::BareFilmHeader(8, 4, 1, 16), testing::StreamChunk("XTRA", {}),
                                                           testing::StreamChunk("SHDR", Bytes(8, 0)), Grey(10)}));
    const CliRun r = RunCli(dir, {"frames", stream});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 frame written\n");
    EXPECT_EQ(ReadAll(stream + "_fr_0.bmp"), Bmp(GreyWord(10)));
    EXPECT_FALSE(std::filesystem::exists(stream + "_fr_1.bmp"));
}

TEST(CliStream, FramesReportsFramesThatDoNotDecodeAndFilesThatAreNoStream) {
    TempDir dir;
    // The ten bytes are a Cinepak frame header alone: its length field says 10, the size is 8 x 4,
    // and the strip count is 1 with no data behind it.
    const Bytes broken = FilmFrame({0, 0, 0, 10, 0, 8, 0, 4, 0, 1});  // one strip announced, none there
    const std::string stream = dir.Write("clip.str", Join({testing::FilmHeader(8, 4, 3), Grey(10), broken, Grey(30)}));
    CliRun r = RunCli(dir, {"frames", stream});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "2 frames written\n");
    EXPECT_NE(r.err.find("cannot be decoded"), std::string::npos) << r.err;
    // The broken frame leaves no gap in the numbers: the third frame of the stream becomes file 1.
    EXPECT_EQ(ReadAll(stream + "_fr_1.bmp"), Bmp(GreyWord(30)));

    const std::string junk = dir.Write("notes.txt", {'h', 'i'});
    r = RunCli(dir, {"frames", junk});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, junk + ": no film, animation or slide show in this file\n");
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(std::filesystem::exists(junk + "_fr_0.bmp"));

    r = RunCli(dir, {"frames", "-o", junk, stream});  // a file where the folder would go
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(junk + ": cannot create the folder"), std::string::npos) << r.err;
}

TEST(CliStream, InfoTellsSizeCodecAndFrameCount) {
    TempDir dir;
    const std::string stream = dir.Write("clip.str", ThreeFrameStream());
    // The codec word is four characters with a trailing space, and info prints it whole, which
    // explains the space before the comma in the expected line.
    const std::string raw = dir.Write("raw.str", Join({testing::FilmHeader(8, 4, 1, "raw "), Grey(10)}));
    const CliRun r = RunCli(dir, {"info", stream, raw});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, stream + ": STREAM 8x4, cvid, 4 frames\n" + raw + ": STREAM 8x4, raw , 1 frames\n");
}

TEST(CliStream, RealFilmGivesItsFramesInOrder) {
    const std::string path = testing::SamplePath("Ganymede.cv.Moov.FILM");
    // The sample is looked up first, so the test is skipped rather than failed where it is absent.
    if (path.empty()) GTEST_SKIP() << "development-kit samples not present";
    TempDir dir;
    CliRun r = RunCli(dir, {"info", path});
    EXPECT_EQ(r.out, path + ": STREAM 160x120, cvid, 367 frames, 30 fps\n");
    // The output goes to the temporary folder, as the sample's own folder must not be filled with
    // 367 pictures.
    r = RunCli(dir, {"frames", "-o", dir.path().string(), path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "367 frames written\n");

    // Each file holds the frame FFmpeg's Cinepak decoder gives at that place, from the frames
    // copied into a movie. As in the Cinepak reference test, green may part by one.
    if (!cli::MovieWriterAvailable() || !testing::HaveFfmpeg()) GTEST_SKIP() << "no movie output or no ffmpeg";
    const std::string movie = (dir.path() / "film.mkv").string();
    r = RunCli(dir, {"movie", "-o", movie, path});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto decoded = testing::FfmpegRgbFrames(dir, movie);
    ASSERT_TRUE(decoded.has_value());
    constexpr std::size_t kFramePixels = 160 * 120;
    // Three bytes a pixel for all the frames in one block; the pointer arithmetic below relies on
    // this exact size.
    ASSERT_EQ(decoded->size(), 367 * kFramePixels * 3);
    const std::string base = (dir.path() / "Ganymede.cv.Moov.FILM_fr_").string();
    for (std::size_t k = 0; k < 367; ++k) {
        const Bytes bmp = ReadAll(base + std::to_string(k) + ".bmp");
        // Checked before any pixel is read: 54 + 19200 * 4 = 76854 bytes, the same size the header
        // stores as 0x00012C36.
        ASSERT_EQ(bmp.size(), kFilmBmpHeader.size() + kFramePixels * 4) << k;
        ASSERT_TRUE(std::equal(kFilmBmpHeader.begin(), kFilmBmpHeader.end(), bmp.begin())) << k;
        int mismatched = 0;
        for (std::size_t i = 0; i < kFramePixels; ++i) {
            const uint8_t* want = decoded->data() + (k * kFramePixels + i) * 3;
            // Pixel 161 is x 1, y 1. In the decoded frame it is the 162nd pixel from the top, but
            // in the BMP file it lies in stored row 118, at byte 54 + (118 * 160 + 1) * 4 = 75578.
            const std::size_t y = i / 160, x = i % 160;
            const uint8_t* got = bmp.data() + kFilmBmpHeader.size() + ((119 - y) * 160 + x) * 4;  // rows bottom-up
            // The file holds blue, green, red and a zero byte, the decoder red, green, blue, so
            // the indexes 0 and 2 cross over.
            if (got[2] != want[0] || got[0] != want[2] || std::abs(got[1] - want[1]) > 1 || got[3] != 0)
                if (++mismatched <= 3) ADD_FAILURE() << "frame " << k << " pixel " << x << "," << y;
        }
        // At most three pixels of a frame are reported, and the test ends at the first bad frame,
        // which keeps a wrong decoder from printing thousands of lines.
        ASSERT_EQ(mismatched, 0) << k;
    }
    EXPECT_FALSE(std::filesystem::exists(base + "367.bmp"));
}

TEST(CliAnimations, FramesWritesEveryFrameAndEveryChannel) {
    // Where a file has several channels, the channel number stands before _fr_ and the frame
    // numbers start again in each. The last frame of globe.anim is 22, as its 23 frames count from
    // 0.
    struct Case {
        const char* sample;
        std::vector<std::string> names;  // of the first and last frame files
        int count;
    } cases[] = {
        {"globe.anim", {"globe.anim_fr_0.bmp", "globe.anim_fr_22.bmp"}, 23},
        {"count.sanim", {"count.sanim_3_fr_0.bmp", "count.sanim_0_fr_9.bmp", "count.sanim_2_fr_9.bmp"}, 40},
    };
    for (const Case& c : cases) {
        const std::string path = testing::SamplePath(c.sample);
        if (path.empty()) GTEST_SKIP() << "development-kit samples not present";
        TempDir dir;
        const CliRun r = RunCli(dir, {"frames", "-o", dir.path().string(), path});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::to_string(c.count) + " frames written\n");
        for (const std::string& name : c.names) EXPECT_TRUE(std::filesystem::exists(dir.path() / name)) << name;
        // The names above are only samples, so the count has to show that no frame is missing or
        // written twice under another name.
        int bmpFiles = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) bmpFiles += entry.path().extension() == ".bmp";
        EXPECT_EQ(bmpFiles, c.count);
    }
    // Convert writes the first frame, as the window shows it on selection.
    const std::string globe = testing::SamplePath("globe.anim");
    TempDir dir;
    // Both commands write into one folder without a clash, since convert adds only .bmp and frames
    // adds _fr_0.bmp. The samples are known to be present here, because the loop would have left
    // the test otherwise.
    ASSERT_EQ(RunCli(dir, {"frames", "-o", dir.path().string(), globe}).status, 0);
    const CliRun c = RunCli(dir, {"convert", "-o", dir.path().string(), globe});
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(ReadAll((dir.path() / "globe.anim.bmp").string()), ReadAll((dir.path() / "globe.anim_fr_0.bmp").string()));
}

}  // namespace
}  // namespace tarnwick
