// tarnwick-cli encode and pack, run as a user runs them.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "archive/big_builder.h"
#include "cli/cli_run.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::ReadAll;
using testing::RunCli;
using testing::TempDir;

// Follows one picture out of an archive and back: extract, convert to PNG, encode into a cel,
// convert again, and pack the extracted folder.
TEST(CliEncode, AnEditedPictureGoesBackIntoItsCelAndTheArchiveIsPackedAgain) {
    const std::string sample = testing::SamplePath("PoloBalloon.CEL");
    if (sample.empty()) GTEST_SKIP() << "samples not present";
    TempDir dir;
    const std::vector<uint8_t> cel = ReadAll(sample);
    // The cel is the second member, counted from 0, so extract names it 1.big.
    const std::string archive = dir.Write("DATA.BIG", testing::BigArchive({testing::Pattern(40, 1), cel}));
    ASSERT_EQ(RunCli(dir, {"extract", archive}).status, 0);
    const std::string member = (dir.path() / "ext_DATA.BIG" / "1.big").string();
    ASSERT_EQ(RunCli(dir, {"convert", "-f", "png", "-o", dir.path().string(), member}).status, 0);
    const std::string png = (dir.path() / "1.big.png").string();

    const std::string out = (dir.path() / "new.cel").string();
    const CliRun encoded = RunCli(dir, {"encode", "--like", member, png, "-o", out});
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    ASSERT_EQ(RunCli(dir, {"convert", "-f", "png", "-o", dir.path().string(), out}).status, 0);
    // The pictures are compared and not the cels, since an encoder may store the same pixels in
    // different bytes.
    EXPECT_EQ(ReadAll(dir.path() / "new.cel.png"), ReadAll(png));  // the same pixels

    const std::string packed = (dir.path() / "AGAIN.BIG").string();
    const CliRun pack = RunCli(dir, {"pack", (dir.path() / "ext_DATA.BIG").string(), "-o", packed});
    ASSERT_EQ(pack.status, 0) << pack.err;
    // The new cel was written outside the extracted folder, so that folder is unchanged and must
    // pack to the very bytes it came from.
    EXPECT_EQ(ReadAll(packed), ReadAll(archive));

    // Never over an input: the original, the picture, a folder member.
    for (const std::string& target : {member, png}) {
        const CliRun over = RunCli(dir, {"encode", "--like", member, png, "-o", target});
        EXPECT_EQ(over.status, 1) << target;
        EXPECT_NE(over.err.find("one of the input files"), std::string::npos) << over.err;
    }
    // Here the output is a member of the folder being packed, so writing it would destroy an
    // input.
    EXPECT_EQ(RunCli(dir, {"pack", (dir.path() / "ext_DATA.BIG").string(), "-o", member}).status, 1);
    // Checked after all the refused runs, to show that none of them touched the member.
    EXPECT_EQ(ReadAll(member), cel);
}

TEST(CliEncode, RefusalsAndUsageErrors) {
    const std::string sample = testing::SamplePath("PoloBalloon.CEL");
    const std::string sky = testing::SamplePath("Sky.img");
    if (sample.empty() || sky.empty()) GTEST_SKIP() << "samples not present";
    TempDir dir;
    ASSERT_EQ(RunCli(dir, {"convert", "-f", "png", "-o", dir.path().string(), sky}).status, 0);
    // One 320x240 picture serves the cases below. It is the wrong size for the 75x75 sample and
    // has too many colours for a 4-bit cel, which holds 2^4 = 16.
    const std::string skyPng = (dir.path() / "Sky.img.png").string();
    const std::string out = (dir.path() / "out").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // Status 2 is for a command line that is incomplete or contradicts itself; status 1 is for
    // accepted options whose input does not fit them.
    const Case cases[] = {
        {{"encode", "--like", sample, skyPng, "-o", out}, 1, "the picture is 320x240; the original is 75x75"},
        {{"encode", "--to", "cel", "--bpp", "4", skyPng, "-o", out}, 1, "a 4-bit coded cel holds at most 16"},
        {{"encode", "--to", "cel", "--bpp", "3", skyPng, "-o", out}, 2, "--bpp takes 1, 2, 4, 6, 8 or 16"},
        {{"encode", "--to", "cel", "--bpp", "4", "--uncoded", skyPng, "-o", out}, 2, "always coded"},
        {{"encode", "--to", "cel", "--lrform", "--packed", skyPng, "-o", out}, 2, "--lrform is for 16 bits, unpacked"},
        {{"encode", "--to", "cel", skyPng, skyPng, "-o", out}, 1, "several an ANIM"},
        {{"encode", "--like", sample, "--to", "cel", skyPng, "-o", out}, 2, "either --like ORIGINAL or --to KIND"},
        {{"encode", "--to", "cel", skyPng}, 2, "no output file"},
        {{"encode", "--like", sample, sample, "-o", out}, 1, "neither a PNG nor a BMP file"},
        {{"pack", dir.path().string(), "-o", out}, 1, "no archive header"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(dir, c.args);
        EXPECT_EQ(run.status, c.status) << c.message << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The cases share one output path, so a file left by one of them would also fail those
        // after it.
        EXPECT_FALSE(fs::exists(out)) << c.message;
    }
}

// A PNG file whose header declares `width` x `height` RGBA pixels and whose image data is
// a few bytes that decode to nothing: only a reader of its header alone takes it.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Writes one chunk in the order PNG asks for: length, tag, body, CRC. The length counts the
    // body alone, so it is written before the tag is put in front; the CRC covers tag and body, so
    // it is taken after that.
    const auto chunk = [&](const char* tag, std::vector<uint8_t> body) {
        testing::PutBE32(png, static_cast<uint32_t>(body.size()));
        body.insert(body.begin(), tag, tag + 4);
        png.insert(png.end(), body.begin(), body.end());
        testing::PutBE32(png, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    };
    std::vector<uint8_t> header;
    testing::PutBE32(header, width);
    testing::PutBE32(header, height);
    // 8 bits a sample and colour type 6, which is RGBA, followed by the compression, filter and
    // interlace methods, all 0. With the two sizes this makes the 13 bytes of an IHDR.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", header);
    // The chunk gets a correct CRC, so the fault shows up when the data is inflated and not while
    // the chunks are being checked.
    chunk("IDAT", {0x78, 0x9C, 1, 2, 3});
    chunk("IEND", {});
    return png;
}

// An animation's pictures are refused by the sizes their headers give, before any is
// decoded: forty pictures of 4096 x 4096 would take gigabytes.
TEST(CliEncode, AnAnimationsPicturesAreRefusedByTheirHeadersFirst) {
    const std::string sky = testing::SamplePath("Sky.img.png");
    if (sky.empty()) GTEST_SKIP() << "samples not present";
    TempDir dir;
    const std::string huge = dir.Write("huge.png", PngHeaderOnly(4096, 4096));
    const std::string out = (dir.path() / "out.anim").string();
    struct Case {
        std::vector<std::string> pictures;
        const char* message;
    };
    // In the first case the pictures agree in size, so the limit on width is what refuses them. In
    // the others the first picture sets the size and the first that differs is named, counted from
    // 0.
    const Case cases[] = {
        {{huge, huge, huge}, "the picture is 4096x4096; a cel is at most 2048 pixels wide"},
        {{sky, huge}, "frame 1 is 4096x4096; the first frame is 320x240"},
        {{sky, sky, huge}, "frame 2 is 4096x4096; the first frame is 320x240"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"encode", "--to", "anim", "-o", out};
        args.insert(args.end(), c.pictures.begin(), c.pictures.end());
        const CliRun run = RunCli(dir, args);
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The data of huge.png cannot be decoded, so a message about damage would mean that a
        // decoder had run before the sizes were compared.
        EXPECT_EQ(run.err.find("damaged"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

}  // namespace
}  // namespace tarnwick
