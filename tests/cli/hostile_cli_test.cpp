// tarnwick-cli under attack and under faults: links and inputs at the targets, full disks,
// streams cut short, names that would drive the terminal, loops under the output folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "cli/cli_run.h"
#include "formats/cel_builder.h"
#include "stream/stream_builder.h"
#include "support/small_disk.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::CliRun;
using testing::ReadAll;
using testing::RunCli;
using testing::TempDir;

// "BM" and the size field of a BMP file of `width` x `height` 32-bit pixels.
bool IsBmpOf(const Bytes& bytes, uint32_t width, uint32_t height) {
    const uint32_t size = 54 + 4 * width * height;
    return bytes.size() == size && bytes[0] == 'B' && bytes[1] == 'M' && bytes[2] == (size & 0xFF) &&
           bytes[3] == ((size >> 8) & 0xFF) && bytes[4] == ((size >> 16) & 0xFF);
}

// RedBlueCel's size.
constexpr uint32_t kCelWidth = 2, kCelHeight = 1;

Bytes ThreeFrames() {
    const auto grey = [](uint8_t level) { return testing::FilmFrame(testing::GreyFrame(8, 4, level)); };
    return testing::Join({testing::FilmHeader(8, 4, 3), grey(10), grey(20), grey(30)});
}

TEST(CliHostile, ALinkAtTheTargetIsReplacedAndAHardLinkToAnInputRefused) {
    for (const char* format : {"bmp", "png"}) {
        SCOPED_TRACE(format);
        TempDir dir;
        const Bytes cel = testing::RedBlueCel();
        const std::string a = dir.Write("a.cel", cel);
        const std::string b = dir.Write("b.cel", cel);
        const std::string ext = std::string(".") + format;
        fs::create_symlink("a.cel", a + ext);
        fs::create_hard_link(b, b + ext);

        const CliRun r = RunCli(dir, {"convert", "-j", "1", "-f", format, a, b});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(ReadAll(a), cel);
        EXPECT_EQ(ReadAll(b), cel);
        EXPECT_FALSE(fs::is_symlink(a + ext));  // replaced by the picture
        EXPECT_NE(ReadAll(a + ext), cel);
        EXPECT_EQ(r.err, b + ext + ": not written: it is one of the input files\n1 converted, 0 not recognised, 1 error\n");
    }
}

TEST(CliHostile, FramesReplaceALinkAtAFrameFileAndLeaveTheStream) {
    TempDir dir;
    const Bytes bytes = ThreeFrames();
    const std::string stream = dir.Write("m.film", bytes);
    fs::create_symlink("m.film", stream + "_fr_0.bmp");
    const CliRun r = RunCli(dir, {"frames", stream});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3 frames written\n");
    EXPECT_EQ(ReadAll(stream), bytes);
    EXPECT_FALSE(fs::is_symlink(stream + "_fr_0.bmp"));
    EXPECT_TRUE(IsBmpOf(ReadAll(stream + "_fr_0.bmp"), 8, 4));
}

// A CEL named A and a CEL named A.bmp: A's output would replace the other input.
TEST(CliHostile, AnInputNamedLikeAnotherInputsOutputIsNotReplaced) {
    TempDir dir;
    fs::create_directory(dir.path() / "disc");
    const Bytes cel = testing::RedBlueCel();
    dir.Write("disc/A", cel);
    dir.Write("disc/A.bmp", cel);
    const CliRun r = RunCli(dir, {"convert", "-r", "-j", "1", (dir.path() / "disc").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadAll(dir.path() / "disc" / "A.bmp"), cel);
    EXPECT_TRUE(IsBmpOf(ReadAll(dir.path() / "disc" / "A.bmp.bmp"), kCelWidth, kCelHeight));
    EXPECT_NE(r.err.find("A.bmp: not written: it is one of the input files"), std::string::npos) << r.err;
}

TEST(CliHostile, NothingIsWrittenOutsideTheFolders) {
    TempDir dir;
    fs::create_directories(dir.path() / "disc");
    fs::create_directories(dir.path() / "outside");
    const Bytes victim = {1, 2, 3};
    const std::string victimPath = dir.Write("outside/victim", victim);
    dir.Write("disc/p.cel", testing::RedBlueCel());
    fs::create_symlink("../outside/victim", dir.path() / "disc" / "p.cel.bmp");
    CliRun r = RunCli(dir, {"convert", "-r", (dir.path() / "disc").string()});
    EXPECT_EQ(ReadAll(victimPath), victim);
    EXPECT_TRUE(IsBmpOf(ReadAll(dir.path() / "disc" / "p.cel.bmp"), kCelWidth, kCelHeight));

    // A mirrored folder under -o that is a link to a folder elsewhere.
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    fs::create_directory_symlink(dir.path() / "outside", out / "disc");
    r = RunCli(dir, {"convert", "-r", "-o", out.string(), (dir.path() / "disc").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(dir.path() / "outside" / "p.cel.bmp"));
    EXPECT_NE(r.err.find("not written into: the folder leads outside the output folder"), std::string::npos) << r.err;
}

// 320 x 240 makes a BMP file of 307,254 bytes; the disk takes 64 KiB.
TEST(CliHostile, AFullDiskLeavesNoPartialPictureAndNamesTheCause) {
    TempDir dir;
    testing::CelSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.flags = testing::kPreambleInCcb;
    spec.pre0 = testing::DepthCode(16) | testing::kUncoded;
    spec.pixels = testing::UnpackedRows(16, 320, std::vector<uint32_t>(320 * 240, 0x1111));
    const std::string cel = dir.Write("Sky.cel", testing::BuildCel(spec));
    const std::string expected = cel + ".bmp: File too large\n";
    const int code = testing::WithFileSizeLimit(64 << 10, [&] {
        const CliRun r = RunCli(dir, {"convert", cel});
        if (r.status != 1) return 10;
        return r.err == expected ? 0 : 11;
    });
    EXPECT_EQ(code, 0) << "10: status, 11: message";
    EXPECT_FALSE(fs::exists(cel + ".bmp"));
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".Sky"), std::string::npos) << "temporary file left";
}

TEST(CliHostile, FramesStopAtTheFirstWriteThatFailsWithOneMessage) {
    TempDir dir;
    const std::string stream = dir.Write("m.film", ThreeFrames());
    // Each frame file is 54 + 128 bytes; the limit lets none be written.
    const std::string expected = stream + "_fr_0.bmp: File too large\n";
    const int code = testing::WithFileSizeLimit(100, [&] {
        const CliRun r = RunCli(dir, {"frames", stream});
        if (r.status != 1) return 10;
        if (r.out != "0 frames written\n") return 11;
        return r.err == expected ? 0 : 12;
    });
    EXPECT_EQ(code, 0) << "10: status, 11: count, 12: message";
    EXPECT_FALSE(fs::exists(stream + "_fr_0.bmp"));
}

TEST(CliHostile, AZeroSizeChunkCuttingAStreamShortIsAWarningAndFails) {
    TempDir dir;
    const Bytes head = testing::Join({testing::FilmHeader(8, 4, 3), testing::FilmFrame(testing::GreyFrame(8, 4, 10))});
    Bytes zero = testing::StreamChunk("XTRA", {});
    zero[4] = zero[5] = zero[6] = zero[7] = 0;  // size 0
    const std::string stream =
        dir.Write("m.film", testing::Join({head, zero, testing::FilmFrame(testing::GreyFrame(8, 4, 20))}));
    const CliRun r = RunCli(dir, {"frames", stream});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "1 frame written\n");
    EXPECT_NE(r.err.find("warning: " + stream + ": at offset " + std::to_string(head.size())), std::string::npos)
        << r.err;
}

TEST(CliHostile, NamesArePrintedEscaped) {
    TempDir dir;
    const std::string name = "a\033[2Jb\x9f.txt";
    const std::string path = dir.Write(name, {'h', 'i'});
    const CliRun r = RunCli(dir, {"convert", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, dir.path().string() + "/a\\033[2Jb\\x9f.txt: not a picture\n");
}

// A link loop where the mirrored folder would go: a message per file, never an abort.
TEST(CliHostile, ALinkLoopUnderTheOutputFolderIsAMessage) {
    TempDir dir;
    fs::create_directories(dir.path() / "disc");
    dir.Write("disc/p.cel", testing::RedBlueCel());
    dir.Write("disc/q.cel", testing::RedBlueCel());
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    fs::create_symlink("disc", out / "disc");  // out/disc -> out/disc
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const CliRun r = RunCli(dir, {"convert", "-r", "-j", jobs, "-o", out.string(), (dir.path() / "disc").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Too many levels of symbolic links"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("crashed"), std::string::npos) << r.err;
    }
}

TEST(CliHostile, OutputFoldersAreMadeWhenMissing) {
    TempDir dir;
    const std::string cel = dir.Write("a.cel", testing::RedBlueCel());
    const std::string stream = dir.Write("m.film", ThreeFrames());
    const fs::path pictures = dir.path() / "new" / "pictures", frames = dir.path() / "new" / "frames";
    EXPECT_EQ(RunCli(dir, {"convert", "-o", pictures.string(), cel}).status, 0);
    EXPECT_TRUE(IsBmpOf(ReadAll(pictures / "a.cel.bmp"), kCelWidth, kCelHeight));
    EXPECT_EQ(RunCli(dir, {"frames", "-o", frames.string(), stream}).status, 0);
    EXPECT_TRUE(IsBmpOf(ReadAll(frames / "m.film_fr_2.bmp"), 8, 4));
}

}  // namespace
}  // namespace tarnwick
