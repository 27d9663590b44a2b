// ls, unpack and info on disc images, run as a user runs them.

#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli_run.h"
#include "disc/opera_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::OperaNode;
using testing::RunCli;
using testing::TempDir;

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(CliDisc, LongRecursiveListingIsThePeerToolsListing) {
    const std::string iso = testing::SampleDiscPath("Sampler.iso");
    if (iso.empty()) GTEST_SKIP() << "the sample disc is not beside the project";
    TempDir dir;
    const std::string expected = Text(testing::ReadAll(testing::SampleDiscPath("Sampler.list")));
    CliRun run = RunCli(dir, {"ls", "-lR", iso});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    // The cue sheet's disc lists its audio track after the file system.
    run = RunCli(dir, {"ls", "-l", "--recursive", testing::SampleDiscPath("Sampler.cue")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected + "-r-     1411254 0x00000000 AIFF Track 02\n");
    run = RunCli(dir, {"ls", iso + ":/samples/films"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Ganymede.cv.Moov.FILM\nNuPlayer.stream\nbach_M.stream\n");
}

TEST(CliDisc, NamesAreShownEscapedAndErrorsSayWhere) {
    TempDir dir;
    const std::string image = dir.Write(
        "g.iso", testing::BuildOperaImage({OperaNode::Folder("F", {OperaNode::File("a/b\033", {1})})}).bytes);
    CliRun run = RunCli(dir, {"ls", "-R", image});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "F\nF/a\\057b\\033\n");
    run = RunCli(dir, {"ls", image + ":/nothing"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no /nothing in the image"), std::string::npos) << run.err;
    run = RunCli(dir, {"ls", (dir.path() / "missing.iso").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(RunCli(dir, {"ls"}).status, 2);
}

TEST(CliDisc, UnpackWritesBesideTheImageOrIntoTheFolderGiven) {
    TempDir dir;
    const std::vector<uint8_t> data(5000, 9);
    const std::string image = dir.Write(
        "g.iso", testing::BuildOperaImage({OperaNode::Folder("F", {OperaNode::File("x", data)})}).bytes);
    CliRun run = RunCli(dir, {"unpack", image});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testing::ReadAll(dir.path() / "g.iso.files" / "F" / "x"), data);
    EXPECT_NE(run.out.find("1 files, 1 folders, 5000 bytes"), std::string::npos) << run.out;
    run = RunCli(dir, {"unpack", "-o", (dir.path() / "a" / "b").string(), image});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testing::ReadAll(dir.path() / "a" / "b" / "F" / "x"), data);
    EXPECT_EQ(RunCli(dir, {"unpack", image, image}).status, 2);
}

TEST(CliDisc, InfoTellsTheVolumeItsCountsAndTracks) {
    const std::string cue = testing::SampleDiscPath("Sampler.cue");
    if (cue.empty()) GTEST_SKIP() << "the sample disc is not beside the project";
    TempDir dir;
    const CliRun run = RunCli(dir, {"info", cue});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, cue + ": 3DO disc \"SAMPLER\", volume id 0x00001092, root id 0x00000309, 3570 blocks of 2048 "
                             "bytes, 151 files in 24 folders, 7077883 bytes; tracks: 1 data 3570 sectors, 2 audio 8.0 s\n");
}

}  // namespace
}  // namespace tarnwick
