/*
 * Runs the command-line tool on small generated BIG archives and checks the exit status, both
 * output streams and what lands on disk, for extract and briefly for info. Each test writes its
 * inputs into a fresh TempDir and calls RunCli with them. Extractions that succeed go to
 * ExpectExtracted, which builds the archive again from the same members to know the header bytes.
 * The byte totals in the expected text are header plus member sizes, so a change to a test's
 * members must be carried into its figures.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/big_builder.h"
#include "cli/cli_run.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::BigArchive;
using testing::CliRun;
using testing::Pattern;
using testing::ReadAll;
using testing::RunCli;
using testing::TempDir;

// The files an extraction of BigArchive(members) named `name` must leave in `folder`.
void ExpectExtracted(const fs::path& folder, const std::string& name,
                     const std::vector<std::vector<uint8_t>>& members) {
    const std::vector<uint8_t> archive = BigArchive(members);
    // Sixteen bytes, then twelve per member: three members give 52, and the .bigh file must hold
    // just those first bytes of the archive.
    const std::size_t header = 16 + 12 * members.size();
    EXPECT_EQ(ReadAll(folder / (name + ".bigh")), std::vector<uint8_t>(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(header)));
    for (std::size_t k = 0; k < members.size(); ++k)
        EXPECT_EQ(ReadAll(folder / (std::to_string(k) + ".big")), members[k]) << folder << ' ' << k;
    // The entry count catches what the comparisons above cannot see, such as a leftover temporary
    // file. The one added is the .bigh file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(members.size() + 1));
}

TEST(CliExtract, WritesTheFolderBesideEachArchiveAndGoesOnPastOtherFiles) {
    TempDir dir;
    // The empty member in the middle must still become a file, 1.big; the entry count in
    // ExpectExtracted notices if it is left out.
    const std::vector<std::vector<uint8_t>> one = {Pattern(70000, 1), Pattern(0, 2), Pattern(3, 3)};
    const std::vector<std::vector<uint8_t>> two = {Pattern(10, 4)};
    const std::string a = dir.Write("A.BIG", BigArchive(one));
    const std::string b = dir.Write("B.BIG", BigArchive(two));
    const std::string junk = dir.Write("notes.txt", {'h', 'i'});
    const std::string missing = (dir.path() / "missing").string();

    // The two bad operands stand between the good ones, so B is extracted only if the run carries
    // on after both. They still make the status 1.
    const CliRun r = RunCli(dir, {"extract", a, junk, missing, b});
    EXPECT_EQ(r.status, 1);
    // A has 52 header bytes and 70000 + 0 + 3 of members; B has 28 + 10 = 38. The file counts
    // include the .bigh file.
    EXPECT_EQ(r.out, (dir.path() / "ext_A.BIG").string() + "/: 4 files, " + std::to_string(52 + 70003) + " bytes\n" +
                         (dir.path() / "ext_B.BIG").string() + "/: 2 files, 38 bytes\n");
    EXPECT_EQ(r.err, junk + ": not a BIG archive\n" + missing + ": No such file or directory\n");
    ExpectExtracted(dir.path() / "ext_A.BIG", "A.BIG", one);
    ExpectExtracted(dir.path() / "ext_B.BIG", "B.BIG", two);
    EXPECT_FALSE(fs::exists(dir.path() / "ext_notes.txt"));

    EXPECT_EQ(RunCli(dir, {"extract", a}).status, 0);  // again, over the same files
    ExpectExtracted(dir.path() / "ext_A.BIG", "A.BIG", one);
}

TEST(CliExtract, IntoAnotherFolderMadeWhenMissing) {
    TempDir dir;
    const std::vector<std::vector<uint8_t>> members = {Pattern(5, 1), Pattern(6, 2)};
    const std::string a = dir.Write("A.BIG", BigArchive(members));
    const fs::path out = dir.path() / "out" / "deeper";
    const CliRun r = RunCli(dir, {"extract", "-o", out.string(), a});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty());
    // 16 + 2 * 12 header bytes and 5 + 6 of members make 51.
    EXPECT_EQ(r.out, (out / "ext_A.BIG").string() + "/: 3 files, 51 bytes\n");
    ExpectExtracted(out / "ext_A.BIG", "A.BIG", members);
    EXPECT_FALSE(fs::exists(dir.path() / "ext_A.BIG"));
}

TEST(CliExtract, AnArchiveWhoseFolderCannotBeMadeIsToldAndTheRunGoesOn) {
    TempDir dir;
    const std::string a = dir.Write("A.BIG", BigArchive({Pattern(5, 1)}));
    const std::string b = dir.Write("B.BIG", BigArchive({Pattern(6, 2)}));
    dir.Write("ext_A.BIG", {1});  // a file where A's folder would go
    const CliRun r = RunCli(dir, {"extract", a, b});
    EXPECT_EQ(r.status, 1);
    const std::string folder = (dir.path() / "ext_A.BIG").string();
    EXPECT_EQ(r.err, folder + ": cannot create the folder: something else stands there\n");
    EXPECT_EQ(r.out, (dir.path() / "ext_B.BIG").string() + "/: 2 files, 34 bytes\n");
    ExpectExtracted(dir.path() / "ext_B.BIG", "B.BIG", {Pattern(6, 2)});
}

// Two archives of one name into one folder would be merged into one ext_ folder.
TEST(CliExtract, ASecondArchiveOfTheSameNameIsRefusedNotMerged) {
    TempDir dir;
    fs::create_directories(dir.path() / "a");
    fs::create_directories(dir.path() / "b");
    const std::string a = dir.Write("a/DATA.BIG", BigArchive({Pattern(5, 1)}));
    const std::string b = dir.Write("b/DATA.BIG", BigArchive({Pattern(6, 2), Pattern(7, 3)}));
    const fs::path out = dir.path() / "out";
    const CliRun r = RunCli(dir, {"extract", "-o", out.string(), a, b});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, (out / "ext_DATA.BIG").string() + "/: 2 files, 33 bytes\n");
    EXPECT_EQ(r.err, b + ": not extracted: " + (out / "ext_DATA.BIG").string() +
                         "/ already holds an archive of the same name from this run\n");
    // The refused archive has two members, so a merge would show as a changed 0.big and a 1.big
    // beside it.
    ExpectExtracted(out / "ext_DATA.BIG", "DATA.BIG", {Pattern(5, 1)});
}

// A full disk stops the run at the first write that fails, with its cause, and leaves no
// partial file; the archives after it are not tried.
TEST(CliExtract, AFullDiskStopsTheRunWithItsCause) {
    TempDir dir;
    // Under the limit of 3000 bytes the 52-byte header and the 100-byte member fit and the
    // 5000-byte one does not, so the failure falls on 1.big with one member done and one still to
    // come.
    const std::string a = dir.Write("A.BIG", BigArchive({Pattern(100, 1), Pattern(5000, 2), Pattern(10, 3)}));
    const std::string b = dir.Write("B.BIG", BigArchive({Pattern(10, 4)}));
    const fs::path folder = dir.path() / "ext_A.BIG";
    const std::string expected = (folder / "1.big").string() + ": File too large\n";
    // The callback tells by number which check failed first; 0 means that all three held.
    const int code = testing::WithFileSizeLimit(3000, [&] {
        const CliRun r = RunCli(dir, {"extract", a, b});
        if (r.status != 1) return 10;
        if (r.err != expected) return 11;
        return r.out.empty() ? 0 : 12;
    });
    EXPECT_EQ(code, 0) << "10: status, 11: message, 12: output";
    EXPECT_EQ(ReadAll(folder / "0.big"), Pattern(100, 1));
    EXPECT_FALSE(fs::exists(folder / "1.big"));
    EXPECT_FALSE(fs::exists(folder / "2.big"));
    // The header file and 0.big.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    EXPECT_FALSE(fs::exists(dir.path() / "ext_B.BIG"));
}

TEST(CliInfo, TellsBigArchivesAndTheirMemberCount) {
    TempDir dir;
    const std::string one = dir.Write("ONE.BIG", BigArchive({Pattern(1, 1)}));
    const std::string three = dir.Write("THREE.BIG", BigArchive({Pattern(1, 1), {}, Pattern(2, 2)}));
    const CliRun r = RunCli(dir, {"info", one, three});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, one + ": BIG archive, 1 member\n" + three + ": BIG archive, 3 members\n");
}

}  // namespace
}  // namespace tarnwick
