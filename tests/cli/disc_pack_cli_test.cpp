// pack writing disc images, run as a user runs it: the lines it prints, and images that
// chdman reads back as the same disc.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cli/cli_run.h"
#include "disc/disc_image.h"
#include "disc/opera_builder.h"
#include "support/shell_quote.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::OperaNode;
using testing::ReadAll;
using testing::RunCli;
using testing::TempDir;

// Every entry of an image: its path, whether a folder, and its size.
std::vector<std::string> Listing(const std::string& path) {
    std::vector<std::string> lines;
    Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(path);
    EXPECT_TRUE(image.ok()) << image.error().Message();
    // EXPECT_TRUE records a failure but goes on, so this return keeps a failed result from being
    // dereferenced.
    if (!image) return lines;
    std::vector<std::string> warnings;
    const Status walked = (*image)->Walk(
        "",
        [&](const std::vector<std::string>& folders, const DiscEntry& entry) -> Status {
            // A folder's line ends in its directory's own size, as in "Art/ 2048", and a file's in
            // its length, as in "new 3".
            lines.push_back(JoinImagePath(folders, entry.record.name) + (entry.IsFolder() ? "/ " : " ") +
                            std::to_string(entry.record.byteCount));
            return {};
        },
        warnings);
    EXPECT_TRUE(walked.ok());
    return lines;
}

TEST(CliDiscPack, PrintsEachChangeAndRefusesDiscOptionsForAnArchive) {
    TempDir dir;
    const std::string iso = dir.Write(
        "g.iso", testing::BuildOperaImage({OperaNode::Folder("Art", {OperaNode::File("a.cel", std::vector<uint8_t>(3000, 1))}),
                                           OperaNode::File("old", {1, 2})})
                     .bytes);
    fs::create_directories(dir.path() / "changes" / "Art");
    // As long as the file it replaces but with other bytes, so the size alone would not show a
    // change.
    std::ofstream(dir.path() / "changes" / "Art" / "a.cel") << std::string(3000, 'x');
    std::ofstream(dir.path() / "changes" / "new") << "new";
    const std::string out = (dir.path() / "new.iso").string();
    CliRun run = RunCli(dir, {"pack", "--like", iso, "--remove", "/old", (dir.path() / "changes").string(), "-o", out});
    EXPECT_EQ(run.status, 0) << run.err;
    // The changes are printed by kind: removed, replaced, added. The sector count must agree with
    // the image's length divided by 2048.
    EXPECT_EQ(run.out, "removed /old\nreplaced /Art/a.cel\nadded /new\n" + out + ": " +
                           std::to_string(ReadAll(out).size() / 2048) + " data sectors, 0 audio tracks\n");
    EXPECT_EQ(Listing(out), (std::vector<std::string>{"Art/ 2048", "Art/a.cel 3000", "new 3"}));

    run = RunCli(dir, {"pack", "--like", iso, (dir.path() / "changes").string(), "-o", (dir.path() / "x.big").string()});
    // The .big ending asks for an archive, for which --like with a disc is a usage error, and no
    // output file may be left.
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(fs::exists(dir.path() / "x.big"));
}

TEST(CliDiscPack, ChdmanReadsAFreshBinCueAsTheSameDisc) {
    // The shell's status is 0 when it finds the program; on any other result the test is skipped.
    if (std::system("command -v chdman >/dev/null 2>&1") != 0) GTEST_SKIP() << "chdman is not installed";
    TempDir dir;
    const fs::path tree = dir.path() / "tree";
    fs::create_directories(tree / "Sub");
    std::ofstream(tree / "Sub" / "data.bin") << std::string(70000, 'd');
    std::ofstream(tree / "AppStartup") << "boot";
    // A second of CD audio.
    ASSERT_EQ(std::system(("ffmpeg -v quiet -f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -ac 2 "
                           "-c:a pcm_s16le " + testing::ShellQuote((tree / "Track 02.wav").string())).c_str()),
              0);
    // The .cue ending selects a cue sheet with its BIN, and without --like the disc is built from
    // the folder alone.
    const std::string cue = (dir.path() / "disc.cue").string();
    CliRun run = RunCli(dir, {"pack", tree.string(), "-o", cue, "--label", "TEST"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string chd = (dir.path() / "chdman.chd").string();
    ASSERT_EQ(std::system(("chdman createcd -i " + testing::ShellQuote(cue) + " -o " + testing::ShellQuote(chd) +
                           " >/dev/null 2>&1").c_str()),
              0);
    // Both images are read by the same code here, so a difference would come from what chdman made
    // of the cue sheet and BIN.
    EXPECT_EQ(Listing(chd), Listing(cue));
    // The WAV in the folder became an audio track, listed after the files. One second is 44100 * 4
    // = 176400 bytes, exactly 75 sectors of 2352, so nothing is padded; the AIFF header adds 54.
    EXPECT_EQ(Listing(cue), (std::vector<std::string>{"AppStartup 4", "Sub/ 2048", "Sub/data.bin 70000", "Track 02 176454"}));
}

}  // namespace
}  // namespace tarnwick
