// tarnwick-cli run as a separate program, as a user runs it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli/cli_run.h"
#include "formats/cel_builder.h"
#include "formats/cel_decoder.h"
#include "support/temp_dir.h"
#include "tarnwick_version.h"

namespace tarnwick {
namespace {

using testing::CliRun;
using testing::ReadAll;
using testing::RunCli;
using testing::TempDir;

// A 3 x 2 picture: an 84-byte header, then 12 bytes, 2 for each of the 6 pixels. The height comes
// before the width, both big-endian, so the 0, 2, 0, 3 in bytes 12 to 15 must be told by info as
// 3x2.
std::vector<uint8_t> BannerScreen() {
    // Sized in one step: GCC 12 at -O3 warns wrongly (-Warray-bounds) when a vector made
    // from a list grows.
    std::vector<uint8_t> b(84 + 12, 0);
    const uint8_t head[16] = {0x01, 'A', 'P', 'P', 'S', 'C', 'R', 'N', 0, 0, 0, 0, 0, 2, 0, 3};
    std::copy(std::begin(head), std::end(head), b.begin());
    return b;
}

// Holds usage errors to exit status 2, apart from the 1 that the tests below expect when the
// command line is sound but a file cannot be handled.
TEST(Cli, VersionHelpAndUsageErrors) {
    TempDir dir;
    CliRun r = RunCli(dir, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "tarnwick-cli " TARNWICK_VERSION "\n");
    r = RunCli(dir, {"--help"});
    EXPECT_EQ(r.status, 0);
    // The spaces around the name tie the match to the command's own entry in the list, not to the
    // word inside a sentence.
    EXPECT_NE(r.out.find("  convert "), std::string::npos);
    EXPECT_NE(r.out.find("  info "), std::string::npos);
    for (const char* command : {"convert", "extract", "info", "frames"}) {
        r = RunCli(dir, {command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        // A backward search from position 0 can only match at the very start, so this tests for a
        // prefix.
        EXPECT_EQ(r.out.rfind(std::string("Usage: tarnwick-cli ") + command, 0), 0u) << r.out;
    }
    // Every subcommand's usage errors in one table.
    const std::vector<std::vector<std::string>> wrong = {
        {}, {"paint"},
        {"convert"}, {"convert", "-x", "f"}, {"convert", "f", "--output"}, {"convert", "-f", "gif", "f"},
        {"convert", "-j", "0", "f"},
        {"extract"}, {"extract", "-x", "f"}, {"extract", "f", "-o"},
        {"info"}, {"info", "-o", "d"},
        {"frames"}, {"frames", "a", "b"}, {"frames", "-f", "gif", "a"}};
    for (const auto& args : wrong) {
        r = RunCli(dir, args);
        // The first row has no arguments at all, so args[0] must not be read for it.
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
    }
}

// The file that is not a picture stands between two that are, so the second picture's output
// proves that the run went on. That one file makes the status 1, although the summary counts it as
// not recognised and not as an error.
TEST(Cli, ConvertWritesWhatTheWindowSavesAndGoesOnPastOtherFiles) {
    TempDir dir;
    const std::string cel = dir.Write("RB.CEL", testing::RedBlueCel());
    const std::string imag = dir.Write("SKY.IMG", testing::GreenWhiteImag());
    const std::string junk = dir.Write("notes.txt", {'h', 'i'});
    CliRun r = RunCli(dir, {"convert", cel, junk, imag});
    EXPECT_EQ(r.status, 1);
    // Lines come in the order of the arguments, and ".bmp" is added to the whole name: RB.CEL
    // becomes RB.CEL.bmp.
    EXPECT_EQ(r.out, cel + " -> " + cel + ".bmp\n" + imag + " -> " + imag + ".bmp\n");
    EXPECT_EQ(r.err, junk + ": not a picture\n2 converted, 1 not recognised, 0 errors\n");
    EXPECT_FALSE(std::filesystem::exists(junk + ".bmp"));

    // The bytes the window's Save writes: the picture with red and blue exchanged.
    // 1 x 2: green on top, white below, the bottom row first.
    EXPECT_EQ(ReadAll(imag + ".bmp"), (std::vector<uint8_t>{
                                          'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                // file header
                                          40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0,  // info header
                                          8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0xF8, 0xF8, 0xF8, 0x00,  // white
                                          0x00, 0xF8, 0x00, 0x00,  // green
                                      }));
    const std::vector<uint8_t> bmp = ReadAll(cel + ".bmp");
    // 54 bytes of headers, then 2 x 1 pixels of 4 bytes each: red is 00 00 F8 00 and blue F8 00 00
    // 00.
    ASSERT_EQ(bmp.size(), 54u + 8u);
    const std::vector<uint8_t> pixels(bmp.begin() + 54, bmp.end());
    EXPECT_EQ(pixels, (std::vector<uint8_t>{0x00, 0x00, 0xF8, 0x00, 0xF8, 0x00, 0x00, 0x00}));  // B G R x

    // Both .bmp files are still there from the first run, so this also holds that existing output
    // is no error.
    r = RunCli(dir, {"convert", cel, imag});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "2 converted, 0 not recognised, 0 errors\n");
}

// Gives the folder in four spellings, before and after the input; in the last, "--" ends the
// options, so the cel after it can only be an input.
TEST(Cli, ConvertIntoAnotherFolder) {
    TempDir dir;
    const std::string cel = dir.Write("RB.CEL", testing::RedBlueCel());
    const std::filesystem::path out = dir.path() / "out";
    std::filesystem::create_directory(out);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-o", out.string(), cel}, {"--output=" + out.string(), cel},
          {cel, "--output", out.string()}, {"-o" + out.string(), "--", cel}}) {
        // Without this, the file left by the round before would satisfy the size check even if
        // this spelling wrote nothing.
        std::filesystem::remove(out / "RB.CEL.bmp");
        std::vector<std::string> full = {"convert"};
        full.insert(full.end(), args.begin(), args.end());
        const CliRun r = RunCli(dir, full);
        EXPECT_EQ(r.status, 0) << args[0] << r.err;
        EXPECT_EQ(ReadAll(out / "RB.CEL.bmp").size(), 54u + 8u) << args[0];
    }
    // With a folder given, nothing may be written beside the input.
    EXPECT_FALSE(std::filesystem::exists(cel + ".bmp"));
}

TEST(Cli, ConvertRefusesCelsOfDepthsThatAreNotDecoded) {
    TempDir dir;
    std::vector<uint8_t> b = testing::RedBlueCel();
    b[67] = 0x07;  // PRE0's depth code
    const std::string cel = dir.Write("D7.CEL", b);
    const CliRun r = RunCli(dir, {"convert", cel});
    EXPECT_EQ(r.status, 1);
    // The whole of the error output: with a single input there is no summary line, unlike the runs
    // above with two and three files.
    EXPECT_EQ(r.err, cel + ": not a picture\n");
}

// An unknown file is still described, on standard output, while a missing one gets a line on
// standard error only. The missing one alone makes the status 1, as the second run shows by giving
// 0 for the unknown file.
TEST(Cli, InfoDescribesEachFile) {
    TempDir dir;
    const std::string cel = dir.Write("RB.CEL", testing::RedBlueCel());
    const std::string imag = dir.Write("SKY.IMG", testing::GreenWhiteImag());
    const std::string banner = dir.Write("BannerScreen", BannerScreen());
    const std::string junk = dir.Write("notes.txt", {'h', 'i'});
    const std::string missing = (dir.path() / "missing").string();
    CliRun r = RunCli(dir, {"info", cel, imag, banner, junk, missing});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, cel + ": CEL 2x1, 16 bpp, uncoded, unpacked\n" + imag + ": IMAG 1x2\n" + banner +
                         ": BANNER 3x2\n" + junk + ": unknown\n");
    EXPECT_EQ(r.err, missing + ": No such file or directory\n");
    r = RunCli(dir, {"info", junk});
    EXPECT_EQ(r.status, 0);
}

TEST(Cli, InfoOnTheSamples) {
    TempDir dir;
    const std::pair<const char*, const char*> samples[] = {
        {"PoloBalloon.CEL", "CEL 75x75, 2 bpp, coded, packed"},
        {"cloudopaque.cel", "CEL 80x80, 6 bpp, coded, unpacked"},
        {"Cockpit.cel", "CEL 320x240, 16 bpp, uncoded, packed"},
        {"alt.cel", "CEL 64x128, 8 bpp, coded, packed"},
        {"Sky.img", "IMAG 320x240"},
        {"globe.anim", "ANIM 50x50, 16 bpp, 23 frames"},
        // Four channels; the first to send a frame is told.
        {"count.sanim", "SANM 32x32, 10 frames, 4 channels"},
        {"bars_z24.imag", "IMAG 320x240"},
    };
    for (const auto& [name, description] : samples) {
        const std::string path = testing::SamplePath(name);
        // The skip leaves the test at the first sample that is absent, so the samples after it in
        // the table are not checked.
        if (path.empty()) GTEST_SKIP() << "samples not present";
        const CliRun r = RunCli(dir, {"info", path});
        EXPECT_EQ(r.out, path + ": " + description + "\n");
    }
}

}  // namespace
}  // namespace tarnwick
