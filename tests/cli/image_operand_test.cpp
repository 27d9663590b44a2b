// Files inside disc images named IMAGE:/path on the command line: every command gives the
// same bytes as on the file itself, and writes beside the image only inside IMAGE.files.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "archive/big_builder.h"
#include "cli/cli_run.h"
#include "disc/opera_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::OperaNode;
using testing::ReadAll;
using testing::RunCli;
using testing::TempDir;

// Every file under `folder` by its path relative to it, with its bytes.
std::map<std::string, std::vector<uint8_t>> Tree(const fs::path& folder) {
    // The error-code forms are used so that a missing folder gives an empty map instead of an
    // exception. Two missing folders would therefore compare as equal, so a caller must make sure
    // that one side holds something.
    std::map<std::string, std::vector<uint8_t>> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) files[fs::relative(it->path(), folder).string()] = ReadAll(it->path());
    return files;
}

// The line `info` prints for a file, without the name it starts with.
std::string Facts(const std::string& line) { return line.substr(line.find(": ")); }

// One command run twice, on the sample and on the same file inside the image. The sample is looked
// up by the last part of `pathInImage`, so both must bear the same file name.
struct SameOutputCase {
    const char* command;
    const char* pathInImage;  // the sample of the same name is the plain file
    std::vector<std::string> options;
    // -o names this file in the output folder; else the folder itself. (A Matroska file
    // differs from run to run: its segment has a random identifier.)
    std::string outputFile = {};
};

// The same disc is read in three forms, and each case runs on each of them. Output names count as
// well as bytes, since both trees are compared whole.
TEST(CliImageOperand, EveryCommandGivesTheSameBytesAsOnTheSampleItself) {
    if (testing::SampleDiscPath("Sampler.iso").empty() || testing::SamplePath("Cockpit.cel").empty())
        GTEST_SKIP() << "the sample disc is not beside the project";
    // The lower-case path of the second case is deliberate: the disc spells the folders
    // Samples/Pictures, and a path in an image must be found whatever its case.
    const std::vector<SameOutputCase> cases = {
        {"convert", "/Samples/Pictures/Cockpit.cel", {}},
        {"convert", "/samples/pictures/bars_z24.imag", {"-f", "png"}},
        {"convert", "/Samples/Films/NuPlayer.stream", {}},
        {"frames", "/Samples/Animations/globe.anim", {}},
        {"frames", "/Samples/Animations/count.sanim", {"-f", "png"}},
        {"frames", "/Samples/Films/Ganymede.cv.Moov.FILM", {}},
        {"audio", "/Samples/Sound/Ganymede22.aifc", {}},
        {"audio", "/Samples/Films/bach_M.stream", {}},
        {"movie", "/Samples/Films/NuPlayer.stream", {}, "nu.avi"},
    };
    for (const char* form : {"Sampler.iso", "Sampler.cue", "Sampler.chd"}) {
        const std::string image = testing::SampleDiscPath(form);
        for (const SameOutputCase& c : cases) {
            SCOPED_TRACE(std::string(form) + " " + c.command + " " + c.pathInImage);
            TempDir dir;
            const std::string name = fs::path(c.pathInImage).filename().string();
            const std::string sample = testing::SamplePath(name);
            ASSERT_FALSE(sample.empty());
            // With an empty `outputFile` the joined path is the folder itself with a slash at its
            // end; for the movie it is a file such as plain/nu.avi.
            std::vector<std::string> plain = {c.command, "-o", (dir.path() / "plain" / c.outputFile).string()};
            std::vector<std::string> inImage = {c.command, "-o", (dir.path() / "image" / c.outputFile).string()};
            plain.insert(plain.end(), c.options.begin(), c.options.end());
            inImage.insert(inImage.end(), c.options.begin(), c.options.end());
            plain.push_back(sample);
            inImage.push_back(image + ":" + c.pathInImage);
            // Both folders must exist before the runs, because the movie case names a file inside
            // them.
            fs::create_directories(dir.path() / "plain");
            fs::create_directories(dir.path() / "image");
            const CliRun a = RunCli(dir, plain);
            // A build without movies says so on the plain run, and the case is then passed over
            // before its status is checked.
            if (std::string(c.command) == "movie" && a.err.find("not available") != std::string::npos) continue;
            const CliRun b = RunCli(dir, inImage);
            EXPECT_EQ(a.status, 0) << a.err;
            EXPECT_EQ(b.status, 0) << b.err;
            const std::map<std::string, std::vector<uint8_t>> expected = Tree(dir.path() / "plain");
            // Guards the comparison below: if neither run wrote anything, two empty trees would
            // match.
            EXPECT_FALSE(expected.empty());
            // Compared as a plain truth value, so a mismatch does not print the bytes of whole
            // files.
            EXPECT_TRUE(Tree(dir.path() / "image") == expected);
        }
    }
}

TEST(CliImageOperand, InfoTellsAFileInsideAnImageAsTheFileItself) {
    const std::string iso = testing::SampleDiscPath("Sampler.iso");
    if (iso.empty() || testing::SamplePath("Cockpit.cel").empty()) GTEST_SKIP() << "the sample disc is not beside the project";
    TempDir dir;
    for (const char* name : {"Cockpit.cel", "Sky.img", "bach_M.stream", "globe.anim", "count.sanim", "Zap.aiff"}) {
        const CliRun plain = RunCli(dir, {"info", testing::SamplePath(name)});
        const CliRun listed = RunCli(dir, {"ls", "-R", iso});
        // The place in the image is taken from the tool's own listing, so this test needs no fixed
        // paths, only file names.
        std::string inner;
        for (std::size_t at = 0, end; (end = listed.out.find('\n', at)) != std::string::npos; at = end + 1) {
            // The slash in front of the name keeps a longer name with the same ending from
            // matching. The listing gives paths without a leading slash, so
            // Samples/Pictures/Cockpit.cel becomes /Samples/Pictures/Cockpit.cel.
            const std::string line = listed.out.substr(at, end - at);
            if (line.ends_with(std::string("/") + name)) inner = "/" + line;
        }
        ASSERT_FALSE(inner.empty()) << name;
        const CliRun image = RunCli(dir, {"info", iso + ":" + inner});
        EXPECT_EQ(image.status, 0) << image.err;
        // Everything after the name must agree, so the plain line is cut at its first ": " and put
        // behind the operand as it was typed.
        EXPECT_EQ(image.out, iso + ":" + inner + Facts(plain.out));
    }
}

TEST(CliImageOperand, ConvertRecursiveMirrorsTheImagesTree) {
    const std::string chd = testing::SampleDiscPath("Sampler.chd");
    if (chd.empty()) GTEST_SKIP() << "the sample disc is not beside the project";
    TempDir dir;
    // Two jobs write into one tree, so the order of the files is open. The paths are gathered in a
    // set for that reason.
    CliRun run = RunCli(dir, {"convert", "-r", "-j", "2", "-o", (dir.path() / "all").string(), chd});
    EXPECT_EQ(run.status, 0) << run.err;
    std::set<std::string> written;
    for (const auto& [path, bytes] : Tree(dir.path() / "all")) written.insert(path);
    // Every picture of the disc, at its place; nothing else (the system's files are none).
    const std::set<std::string> expected = {
        "Art/3do_logo_unpacked.cel.bmp", "BannerScreen.bmp", "Samples/Animations/count.sanim.bmp",
        "Samples/Animations/globe.anim.bmp", "Samples/Films/Ganymede.cv.Moov.FILM.bmp",
        "Samples/Films/NuPlayer.stream.bmp", "Samples/Pictures/Cockpit.cel.bmp", "Samples/Pictures/PoloBalloon.CEL.bmp",
        "Samples/Pictures/Sky.img.bmp", "Samples/Pictures/alt.cel.bmp", "Samples/Pictures/bars_1vdl.imag.bmp",
        "Samples/Pictures/bars_xvdl.imag.bmp", "Samples/Pictures/bars_z24.imag.bmp",
        "Samples/Pictures/cloudopaque.cel.bmp"};
    // The two loops check both directions and name each path that is wrong: first that no picture
    // is lacking, then that nothing unexpected was written. Paths under System/ are let through
    // without being listed.
    for (const std::string& path : expected) EXPECT_EQ(written.count(path), 1u) << path;
    for (const std::string& path : written) EXPECT_TRUE(expected.count(path) || path.starts_with("System/")) << path;
    // A folder of the image comes by its own name, as a folder on disk would.
    run = RunCli(dir, {"convert", "-r", "-o", (dir.path() / "films").string(), chd + ":/samples/films"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadAll(dir.path() / "films" / "Films" / "NuPlayer.stream.bmp"),
              ReadAll(dir.path() / "all" / "Samples" / "Films" / "NuPlayer.stream.bmp"));
    // The two films of that folder and nothing else from the disc.
    EXPECT_EQ(Tree(dir.path() / "films").size(), 2u);
}

// A small image holding a picture, a sound and a BIG archive, with names that are no safe
// file names.
struct SmallImage {
    // The bytes of the archive are kept beside the path so that a test can write the same archive
    // to disk and compare the results.
    std::string path;
    std::vector<uint8_t> cel, archive;
};

// Reads alt.cel from the samples, so a test must skip before calling this when the samples are
// absent.
SmallImage WriteSmallImage(const TempDir& dir) {
    SmallImage small;
    small.cel = ReadAll(testing::SamplePath("alt.cel"));
    small.archive = testing::BigArchive({testing::Pattern(300, 1), testing::Pattern(5000, 2)});
    // The folder named ".." and the file named "x/y.cel" would climb out of the output folder or
    // open a new one if their names were used as they stand.
    small.path = dir.Write(
        "g.iso", testing::BuildOperaImage({OperaNode::Folder(
                     "Art", {OperaNode::File("alt.cel", small.cel), OperaNode::Folder("..", {OperaNode::File("x/y.cel", small.cel)}),
                             OperaNode::File("pack.big", small.archive)})})
                     .bytes);
    return small;
}

TEST(CliImageOperand, WithoutAnOutputFolderOutputsGoIntoTheImagesFolder) {
    if (testing::SamplePath("alt.cel").empty()) GTEST_SKIP() << "the samples are not beside the project";
    TempDir dir;
    const SmallImage image = WriteSmallImage(dir);
    // Taken before the first command, so the last comparison covers all the runs in between.
    const std::vector<uint8_t> isoBytes = ReadAll(image.path);
    const fs::path files = dir.path() / "g.iso.files";

    // The path is typed in the wrong case on purpose; the output must still be Art/alt.cel.bmp, as
    // the image spells it.
    CliRun run = RunCli(dir, {"convert", image.path + ":/art/ALT.CEL"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(files / "Art" / "alt.cel.bmp"));
    // The hostile names land under safe ones, inside the image's folder.
    run = RunCli(dir, {"convert", "-r", image.path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(files / "Art" / "_.." / "x_y.cel.bmp"));
    // Both entries hold the same picture, so equal bytes show that the renamed one was converted
    // from the right data.
    EXPECT_EQ(ReadAll(files / "Art" / "_.." / "x_y.cel.bmp"), ReadAll(files / "Art" / "alt.cel.bmp"));
    run = RunCli(dir, {"frames", image.path + ":/Art/alt.cel"});
    EXPECT_NE(run.status, 2) << run.err;  // a CEL is no film: refused, but no usage error

    run = RunCli(dir, {"extract", image.path + ":/Art/pack.big"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Members are numbered from 0, so 1.big is the second one, with 5000 bytes.
    EXPECT_EQ(ReadAll(files / "Art" / "ext_pack.big" / "1.big"), testing::Pattern(5000, 2));
    // The same bytes as extracting the archive from disk.
    const std::string plain = dir.Write("pack.big", image.archive);
    ASSERT_EQ(RunCli(dir, {"extract", "-o", (dir.path() / "plain").string(), plain}).status, 0);
    EXPECT_TRUE(Tree(dir.path() / "plain" / "ext_pack.big") == Tree(files / "Art" / "ext_pack.big"));

    EXPECT_EQ(ReadAll(image.path), isoBytes);
    EXPECT_FALSE(fs::exists(dir.path() / "Art"));  // nothing written beside the image's folder
}

TEST(CliImageOperand, AFolderLinkedAwayIsNotWrittenThrough) {
    if (testing::SamplePath("alt.cel").empty()) GTEST_SKIP() << "the samples are not beside the project";
    TempDir dir;
    const SmallImage image = WriteSmallImage(dir);
    fs::create_directories(dir.path() / "g.iso.files");
    fs::create_directories(dir.path() / "elsewhere");
    // The output folder already holds a link named Art that leads out of it. All of the image's
    // files lie under Art, so every output would have to pass through that link.
    fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "g.iso.files" / "Art");
    // The first list names its type because nested braces alone give the loop nothing to deduce
    // the element type from.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert", image.path + ":/Art/alt.cel"}, {"convert", "-r", image.path},
          {"extract", image.path + ":/Art/pack.big"}}) {
        const CliRun run = RunCli(dir, args);
        EXPECT_EQ(run.status, 1) << args[0];
    }
    // The status alone would not do: a command could fail after writing through the link, so the
    // folder it leads to must still be empty.
    EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
}

TEST(CliImageOperand, ABadPathInAnImageIsRefusedClearly) {
    TempDir dir;
    const std::string image =
        dir.Write("g.iso", testing::BuildOperaImage({OperaNode::Folder("F", {OperaNode::File("a", {1, 2})})}).bytes);
    // All six commands must answer alike. The movie command is included without asking whether
    // movies can be written, so it has to give this answer in a build without them too.
    for (const char* command : {"info", "convert", "frames", "audio", "movie", "extract"}) {
        CliRun run = RunCli(dir, {command, image + ":/F/nothing"});
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.err.find("no /F/nothing in the image"), std::string::npos) << command << ": " << run.err;
        // Here the image itself is absent, so the message must name the image, not a path inside
        // it.
        run = RunCli(dir, {command, (dir.path() / "missing.iso").string() + ":/a"});
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.err.find("missing.iso"), std::string::npos) << command << ": " << run.err;
    }
    // Folders and whole images are converted only with -r. The two refusals differ so that the
    // user learns which of the two was given, and both name the option.
    const CliRun folder = RunCli(dir, {"convert", image + ":/F"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find("is a folder of the image (use -r"), std::string::npos) << folder.err;
    const CliRun bare = RunCli(dir, {"convert", image});
    EXPECT_EQ(bare.status, 1);
    EXPECT_NE(bare.err.find("is a disc image (use -r"), std::string::npos) << bare.err;
    const CliRun info = RunCli(dir, {"info", image + ":/F"});
    EXPECT_NE(info.err.find("is a folder of the image"), std::string::npos) << info.err;
    // None of the refusals above may leave the image's output folder behind, not even empty.
    EXPECT_FALSE(fs::exists(dir.path() / "g.iso.files"));
}

}  // namespace
}  // namespace tarnwick
