// tarnwick-cli convert over folders, in worker processes, and to PNG.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "cli/cli_run.h"
#include "formats/cel_builder.h"
#include "stream/stream_builder.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::CliRun;
using testing::ReadAll;
using testing::RunCli;
using testing::TempDir;

// 4 x 2 packed, each row drawing fewer pixels than the width: the rest is left undrawn.
Bytes PartlyDrawnCel() {
    testing::CelSpec spec;
    spec.width = 4;
    spec.height = 2;
    spec.flags = testing::kPreambleInCcb | testing::kPacked;
    spec.pre0 = testing::DepthCode(16) | testing::kUncoded;
    // Two pixels leave columns 2 and 3 of the top row undrawn; the three of the next row leave
    // only column 3, which the PNG test looks up by its byte offset.
    testing::AppendPackedRow(spec.pixels, 16, {0x03E0, 0x7FFF});
    testing::AppendPackedRow(spec.pixels, 16, {0x001F, 0x4210, 0x7C00});
    return testing::BuildCel(spec);
}

// Every regular file under `root`, by its path relative to root, with its bytes.
std::map<std::string, Bytes> Tree(const fs::path& root) {
    // Keyed by path and sorted, so two trees compare equal whatever order the folders were read
    // in.
    std::map<std::string, Bytes> files;
    // The iterator does not enter linked folders by default, so disc/sub/loop cannot trap it. A
    // link to a file does count as a regular file, hence the separate symlink test, which leaves
    // Link.CEL out of the result.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && !e.is_symlink() && e.path().filename().string()[0] != '.')
            files[fs::relative(e.path(), root).string()] = ReadAll(e.path());
    return files;
}

// disc/A.CEL, disc/Link.CEL -> A.CEL, disc/notes.txt, disc/sub/B.IMG, disc/sub/deep/C.CEL,
// and disc/sub/loop -> disc, a link that would make the walk endless if followed.
fs::path MakeDisc(const TempDir& dir) {
    const fs::path disc = dir.path() / "disc";
    fs::create_directories(disc / "sub" / "deep");
    dir.Write("disc/A.CEL", testing::RedBlueCel());
    // Not an image: this is the file the summaries below count as not recognised.
    dir.Write("disc/notes.txt", {'h', 'i'});
    dir.Write("disc/sub/B.IMG", testing::GreenWhiteImag());
    dir.Write("disc/sub/deep/C.CEL", PartlyDrawnCel());
    // Link targets are resolved from the link's own folder, so this one reaches disc/A.CEL and the
    // ".." below, seen from disc/sub, reaches disc.
    fs::create_symlink("A.CEL", disc / "Link.CEL");
    fs::create_directory_symlink("..", disc / "sub" / "loop");
    return disc;
}

// Converts each source alone for reference bytes, then the whole folder with one job and with
// three, and expects the same files, log and summary both times.
TEST(CliBatch, RecursiveMirrorsTheTreeWithTheBytesOfSingleConversionsAtAnyJobCount) {
    TempDir dir;
    const fs::path disc = MakeDisc(dir);
    const std::string d = disc.string();
    const fs::path ref = dir.path() / "ref";
    fs::create_directory(ref);
    // A file named directly lands in the output folder under its bare name, so sub/B.IMG gives
    // ref/B.IMG.bmp. Link.CEL needs no reference of its own, as it must match A.CEL.
    for (const char* name : {"A.CEL", "sub/B.IMG", "sub/deep/C.CEL"})
        ASSERT_EQ(RunCli(dir, {"convert", "-o", ref.string(), d + "/" + name}).status, 0) << name;

    std::map<std::string, CliRun> runs;
    for (const char* jobs : {"1", "3"}) {
        const fs::path out = dir.path() / (std::string("out") + jobs);
        fs::create_directory(out);
        const CliRun r = RunCli(dir, {"convert", "-r", "-j", jobs, "-o", out.string(), d});
        EXPECT_EQ(r.status, 0) << r.err;
        // The converted folder's own name is the top level of the mirrored tree.
        const std::string o = (out / "disc").string();
        // The lines are expected in path order with three jobs too, so output must not follow the
        // order in which workers finish.
        EXPECT_EQ(r.out, d + "/A.CEL -> " + o + "/A.CEL.bmp\n" + d + "/Link.CEL -> " + o + "/Link.CEL.bmp\n" + d +
                             "/sub/B.IMG -> " + o + "/sub/B.IMG.bmp\n" + d + "/sub/deep/C.CEL -> " + o +
                             "/sub/deep/C.CEL.bmp\n")
            << jobs;
        // The four include the linked file. The text file is counted but leaves the exit status at
        // 0.
        EXPECT_EQ(r.err, "4 converted, 1 not recognised, 0 errors\n") << jobs;
        const std::map<std::string, Bytes> expected = {{"disc/A.CEL.bmp", ReadAll(ref / "A.CEL.bmp")},
                                                       {"disc/Link.CEL.bmp", ReadAll(ref / "A.CEL.bmp")},
                                                       {"disc/sub/B.IMG.bmp", ReadAll(ref / "B.IMG.bmp")},
                                                       {"disc/sub/deep/C.CEL.bmp", ReadAll(ref / "C.CEL.bmp")}};
        // Comparing whole trees also catches extra files, such as one written for notes.txt or
        // below the loop link.
        EXPECT_EQ(Tree(out), expected) << jobs;
    }
}

TEST(CliBatch, BesideTheSourcesTheFilesWrittenAreNotConvertedAgainInTheSameRun) {
    TempDir dir;
    const fs::path disc = MakeDisc(dir);
    // Taken before the run, so that sources can be told from outputs in the same folders.
    const std::map<std::string, Bytes> before = Tree(disc);
    const CliRun r = RunCli(dir, {"convert", "--recursive", "--jobs=2", disc.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, Bytes> after = Tree(disc);
    // Looking up a missing name yields empty bytes, so a source that vanished fails the
    // comparison. Erasing each source leaves only what the run added.
    for (const auto& [name, bytes] : before) {
        EXPECT_EQ(after[name], bytes) << name;
        after.erase(name);
    }
    std::vector<std::string> written;
    for (const auto& [name, bytes] : after) written.push_back(name);
    // Converting an output again would show up here as a further name, such as A.CEL.bmp.bmp.
    EXPECT_EQ(written, (std::vector<std::string>{"A.CEL.bmp", "Link.CEL.bmp", "sub/B.IMG.bmp", "sub/deep/C.CEL.bmp"}));
}

// The first file of a name is converted; every later one is refused, not written over it.
TEST(CliBatch, NamedFilesWithTheSameOutputKeepTheFirstAndRefuseTheRestAtAnyJobCount) {
    TempDir dir;
    fs::create_directories(dir.path() / "a");
    fs::create_directories(dir.path() / "b");
    const std::string first = dir.Write("a/P.CEL", testing::RedBlueCel());
    // The two sources hold different pictures, so the bytes of P.CEL.bmp tell which one was
    // written.
    const std::string second = dir.Write("b/P.CEL", PartlyDrawnCel());
    const std::string ref = dir.path() / "a" / "P.CEL.bmp";
    ASSERT_EQ(RunCli(dir, {"convert", first}).status, 0);
    for (const char* jobs : {"1", "2"}) {
        const fs::path out = dir.path() / (std::string("out") + jobs);
        fs::create_directory(out);
        // Six arguments share one output path. The first is converted and five are refused, among
        // them the repeats of the very file that was converted.
        const std::vector<std::string> files = {first, second, first, second, first, second};
        std::vector<std::string> args = {"convert", "-j", jobs, "-o", out.string()};
        args.insert(args.end(), files.begin(), files.end());
        const CliRun r = RunCli(dir, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(ReadAll(out / "P.CEL.bmp"), ReadAll(ref)) << jobs;
        const std::string refusal = ": not converted: " + (out / "P.CEL.bmp").string() + " is the output of another file of this run\n";
        // Refusals are expected in argument order at both job counts.
        EXPECT_EQ(r.err, second + refusal + first + refusal + second + refusal + first + refusal + second + refusal +
                             "1 converted, 0 not recognised, 5 errors\n");
    }
}

// A PNG as read back: `format` describes the file itself, while `rgba` is always four bytes a
// pixel. A failed read leaves `rgba` empty.
struct DecodedPng {
    uint32_t format = 0;
    uint32_t width = 0, height = 0;
    Bytes rgba;
};

DecodedPng ReadPng(const fs::path& path) {
    png_image image{};
    // libpng's simplified reader requires the version to be set and the rest of the structure
    // zeroed before the first call.
    image.version = PNG_IMAGE_VERSION;
    DecodedPng png;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return png;
    // Must be copied before `image.format` is overwritten with the layout wanted for reading, or
    // it would no longer tell whether the file has alpha.
    png.format = image.format;
    png.width = image.width;
    png.height = image.height;
    image.format = PNG_FORMAT_RGBA;
    png.rgba.resize(PNG_IMAGE_SIZE(image));
    // A stride of 0 means rows packed without gaps, top row first. Clearing on failure makes the
    // caller's size check fail instead of comparing half-read pixels.
    if (!png_image_finish_read(&image, nullptr, png.rgba.data(), 0, nullptr)) png.rgba.clear();
    png_image_free(&image);
    return png;
}

// The BMP's rows are bottom-up blue, green, red, fourth byte; the PNG's top-down RGBA.
void ExpectSamePixels(const fs::path& bmpPath, const fs::path& pngPath, bool alpha) {
    const Bytes bmp = ReadAll(bmpPath);
    const DecodedPng png = ReadPng(pngPath);
    ASSERT_GE(bmp.size(), 54u) << bmpPath;
    // Reads the low two bytes of each 32-bit field, which is enough for pictures under 65536
    // pixels a side.
    const uint32_t width = bmp[18] | bmp[19] << 8, height = bmp[22] | bmp[23] << 8;
    ASSERT_EQ(png.width, width) << pngPath;
    ASSERT_EQ(png.height, height) << pngPath;
    EXPECT_EQ((png.format & PNG_FORMAT_FLAG_ALPHA) != 0, alpha) << pngPath;
    // Guards the indexing below, and also catches a PNG whose pixels could not be read.
    ASSERT_EQ(png.rgba.size(), 4u * width * height) << pngPath;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Skips the 54 header bytes and flips the row. In a 4 x 2 picture the top left pixel
            // is at 54 + 4 * 4 = 70. Four-byte pixels need no row padding.
            const uint8_t* b = &bmp[54 + 4 * ((height - 1 - y) * width + x)];
            const uint8_t* p = &png.rgba[4 * (y * width + x)];
            // The fourth BMP byte is 0 where a pixel was drawn and 255 where not, the reverse of
            // alpha, hence the subtraction.
            EXPECT_EQ(Bytes(p, p + 4), (Bytes{b[2], b[1], b[0], static_cast<uint8_t>(255 - b[3])}))
                << pngPath << " at " << x << "," << y;
        }
}

TEST(CliBatch, PngHoldsTheBmpPixelsWithUndrawnPixelsTransparent) {
    TempDir dir;
    const std::string cel = dir.Write("C.CEL", PartlyDrawnCel());
    const std::string imag = dir.Write("B.IMG", testing::GreenWhiteImag());
    const std::string stream = dir.Write(
        "clip.str", testing::Join({testing::FilmHeader(8, 4, 2), testing::FilmFrame(testing::GreyFrame(8, 4, 10)),
                                   testing::FilmFrame(testing::ColourFrame(8, 4, 100, 50, 0))}));
    // Both runs write beside the sources, and the extension alone keeps the BMP and PNG of a
    // source apart.
    CliRun r = RunCli(dir, {"convert", cel, imag, stream});
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunCli(dir, {"convert", "--format", "png", cel, imag, stream});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, cel + " -> " + cel + ".png\n" + imag + " -> " + imag + ".png\n" + stream + " -> " + stream +
                         ".png\n");
    // Only the cel has undrawn pixels, so only its PNG is expected to carry an alpha channel.
    ExpectSamePixels(cel + ".bmp", cel + ".png", true);
    ExpectSamePixels(imag + ".bmp", imag + ".png", false);
    ExpectSamePixels(stream + ".bmp", stream + ".png", false);
    // BMP rows start at the bottom, so this is the fourth byte of column 3 in the last row. It
    // shows that the cel really has an undrawn pixel for the comparison above to cover.
    EXPECT_EQ(ReadAll(cel + ".bmp")[54 + 4 * 3 + 3], 0xFF);  // the bottom row ends undrawn

    for (const char* format : {"bmp", "png"}) {
        r = RunCli(dir, {"frames", "-f", format, stream});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "2 frames written\n");
    }
    // The frame suffix follows the full file name, as in clip.str_fr_0.bmp, and numbering starts
    // at 0.
    for (const char* frame : {"_fr_0", "_fr_1"})
        ExpectSamePixels(stream + frame + ".bmp", stream + frame + ".png", false);
}

TEST(CliBatch, ExitStatusAndSummary) {
    TempDir dir;
    const fs::path junk = dir.path() / "junk";
    fs::create_directory(junk);
    dir.Write("junk/a.txt", {'a'});
    dir.Write("junk/b.txt", {'b'});
    const std::string cel = dir.Write("A.CEL", testing::RedBlueCel());
    const std::string missing = (dir.path() / "missing.cel").string();
    // An output folder whose mirrored subfolder cannot be made: a file holds its name.
    const fs::path blocked = dir.path() / "blocked";
    fs::create_directory(blocked);
    dir.Write("blocked/disc", {'x'});
    MakeDisc(dir);
    const std::string disc = (dir.path() / "disc").string();

    // `args` follow the word "convert". `err` is the exact error output, except for status 2,
    // where only the help hint is checked.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // A lone named file that fails gets its message without a summary; folders and several files
    // get one. In the blocked case each of the four pictures reports the folder it needed, so disc
    // appears twice, for A.CEL and Link.CEL, and the text file still counts as not recognised.
    // Status 2 marks a command line that cannot be used, such as no jobs, trailing letters after a
    // number, or no input.
    const std::vector<Case> cases = {
        {{"-r", junk.string()}, 0, "0 converted, 2 not recognised, 0 errors\n"},
        {{junk.string()}, 1, junk.string() + ": is a folder (use -r to convert what it holds)\n"},
        {{missing}, 1, missing + ": No such file or directory\n"},
        {{"-j", "2", cel, missing},
         1,
         missing + ": No such file or directory\n1 converted, 0 not recognised, 1 error\n"},
        {{"-r", "-o", blocked.string(), disc},
         1,
         (blocked / "disc").string() + ": cannot create the folder: Not a directory\n" + (blocked / "disc").string() +
             ": cannot create the folder: Not a directory\n" + (blocked / "disc/sub").string() +
             ": cannot create the folder: Not a directory\n" + (blocked / "disc/sub/deep").string() +
             ": cannot create the folder: Not a directory\n0 converted, 1 not recognised, 4 errors\n"},
        {{"--format", "gif", cel}, 2, ""},
        {{"-j", "0", cel}, 2, ""},
        {{"-j", "two", cel}, 2, ""},
        {{"-j2x", cel}, 2, ""},
        {{"-r"}, 2, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun r = RunCli(dir, args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.back();
        if (c.status == 2)
            EXPECT_NE(r.err.find("Try 'tarnwick-cli convert --help'"), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err, c.err);
    }
    // The frames command must reject an unknown format with the same status.
    EXPECT_EQ(RunCli(dir, {"frames", "--format=jpeg", cel}).status, 2);
}

}  // namespace
}  // namespace tarnwick
