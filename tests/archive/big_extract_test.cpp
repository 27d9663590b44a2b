#include "archive/big_extract.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "archive/big_builder.h"
#include "archive/file_name.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::BigArchive;
using testing::Pattern;
using testing::ReadAll;

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t size) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(from + size)};
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

void SetBE32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

class BigExtract : public ::testing::Test {
protected:
    void TearDown() override { ResetBig(); }

    // Writes `bytes` as `name` in `where` and lists it.
    std::string List(const std::vector<uint8_t>& bytes, const fs::path& where, const std::string& name = "DATA.BIG") {
        fs::create_directories(where);
        const std::string path = (where / name).string();
        WriteFile(path, bytes);
        ResetBig();
        EXPECT_EQ(OpenBig(path), 1);
        return path;
    }

    testing::TempDir dir;
};

TEST(BigExtractPaths, FolderSitsBesideTheArchiveOrInTheGivenParent) {
    EXPECT_EQ(ExtractFolderPath("/data/GAME/DATA.BIG"), "/data/GAME/ext_DATA.BIG");
    EXPECT_EQ(ExtractFolderPath("/X.BIG"), "/ext_X.BIG");
    EXPECT_EQ(ExtractFolderPath("DATA.BIG"), "ext_DATA.BIG");
    EXPECT_EQ(ExtractFolderPath("/data/GAME/DATA.BIG", "out"), "out/ext_DATA.BIG");
    EXPECT_EQ(ExtractFolderPath("/data/GAME/DATA.BIG", "/out/"), "/out/ext_DATA.BIG");
    EXPECT_EQ(ExtractFileName("/a/b:c\\d.BIG"), "b:c\\d.BIG");
    EXPECT_EQ(ExtractFileDir("/a/b/c.BIG"), "/a/b");
}

TEST_F(BigExtract, WritesHeaderThenEveryMemberWhole) {
    // Sizes around the copy block; the last member overlaps the header.
    constexpr std::size_t b = kExtractBlock;
    const std::vector<std::size_t> sizes = {0, 1, 2048, 2049, 4096, b - 1, b, b + 1, 2 * b, 0};
    const std::size_t n = sizes.size();
    std::vector<std::vector<uint8_t>> members;
    for (std::size_t k = 0; k < n; ++k) members.push_back(Pattern(sizes[k], static_cast<uint8_t>(k)));
    std::vector<uint8_t> bytes = BigArchive(members);
    SetBE32(bytes, 16 + 12 * (n - 1) + 4, 20);  // the last member: 20 bytes ...
    SetBE32(bytes, 16 + 12 * (n - 1) + 8, 4);   // ... from offset 4, inside the header
    members.back() = Slice(bytes, 4, 20);
    const std::string path = List(bytes, dir.path() / "GAME");

    const ExtractReport report = ExtractBig(path, hackstr);
    const fs::path folder = dir.path() / "GAME" / "ext_DATA.BIG";
    EXPECT_TRUE(report.Complete());
    EXPECT_TRUE(report.folderReady);
    EXPECT_EQ(report.folder, folder.string());
    EXPECT_EQ(report.filesWritten, static_cast<int32_t>(n + 1));
    int64_t total = 16 + 12 * n;
    for (const auto& m : members) total += static_cast<int64_t>(m.size());
    EXPECT_EQ(report.bytesWritten, total);

    EXPECT_EQ(ReadAll(folder / "DATA.BIG.bigh"), Slice(bytes, 0, 16 + 12 * n));
    for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(ReadAll(folder / (PadNumber(static_cast<int32_t>(k), static_cast<int32_t>(n)) + ".big")), members[k]) << k;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), static_cast<std::ptrdiff_t>(n + 1));
    EXPECT_EQ(ReadAll(path), bytes);  // the archive is never changed
}

TEST_F(BigExtract, SecondRunReplacesTheSameFiles) {
    const std::vector<uint8_t> bytes = BigArchive({Pattern(3000, 1), Pattern(10, 2), Pattern(0, 3)});
    const std::string path = List(bytes, dir.path());
    const fs::path folder = ExtractFolderPath(path);
    ASSERT_TRUE(ExtractBig(path, hackstr).Complete());
    WriteFile((folder / "1.big").string(), Pattern(9000, 9));  // longer than the member

    const ExtractReport again = ExtractBig(path, hackstr);
    EXPECT_TRUE(again.Complete());
    EXPECT_EQ(again.filesWritten, 4);
    EXPECT_EQ(ReadAll(folder / "0.big"), Pattern(3000, 1));
    EXPECT_EQ(ReadAll(folder / "1.big"), Pattern(10, 2));
    EXPECT_EQ(ReadAll(folder / "2.big"), std::vector<uint8_t>{});
    EXPECT_EQ(hackstr.entries.Count(), 4);  // extraction leaves the listing as it was
}

TEST_F(BigExtract, ArchiveCutShortAfterListingGivesShortFilesWithoutFailing) {
    constexpr std::size_t b = kExtractBlock;
    const std::vector<uint8_t> bytes = BigArchive({Pattern(b, 1), Pattern(2 * b, 2), Pattern(100, 3)});
    const std::string path = List(bytes, dir.path());
    fs::resize_file(path, 16 + 36 + b + b + 3000);  // inside the second member, past one block

    const ExtractReport report = ExtractBig(path, hackstr);
    EXPECT_TRUE(report.Complete());
    EXPECT_EQ(report.filesWritten, 4);
    const fs::path folder = ExtractFolderPath(path);
    EXPECT_EQ(ReadAll(folder / "0.big"), Pattern(b, 1));
    EXPECT_EQ(ReadAll(folder / "1.big"), Slice(Pattern(2 * b, 2), 0, b + 3000));
    EXPECT_TRUE(ReadAll(folder / "2.big").empty());
}

TEST_F(BigExtract, NothingHappensWithoutAListingOrAnArchive) {
    const std::string path = List(BigArchive({Pattern(5, 1)}), dir.path());
    ResetBig();
    EXPECT_FALSE(ExtractBig(path, hackstr).listed);
    EXPECT_FALSE(fs::exists(ExtractFolderPath(path)));

    ASSERT_EQ(OpenBig(path), 1);
    fs::remove(path);
    const ExtractReport gone = ExtractBig(path, hackstr);
    EXPECT_TRUE(gone.listed);
    EXPECT_FALSE(gone.archiveOpened);
    EXPECT_FALSE(gone.Complete());
    EXPECT_FALSE(fs::exists(ExtractFolderPath(path)));
}

TEST_F(BigExtract, FolderThatCannotBeMadeFailsEveryEntry) {
    const std::string path = List(BigArchive({Pattern(5, 1), Pattern(6, 2)}), dir.path());
    const std::string folder = ExtractFolderPath(path);
    WriteFile(folder, {42});  // a file stands where the folder would go

    const ExtractReport report = ExtractBig(path, hackstr);
    EXPECT_FALSE(report.Complete());
    EXPECT_FALSE(report.folderReady);
    EXPECT_EQ(report.filesWritten, 0);
    EXPECT_EQ(report.failedEntries, (std::vector<std::string>{"DATA.BIG.bigh", "0.big", "1.big"}));
    EXPECT_EQ(ReadAll(folder), std::vector<uint8_t>{42});
}

// A file size limit makes writes fail part-way, as a full disk does.
TEST_F(BigExtract, FailedWriteIsReportedAndLaterEntriesStillWritten) {
    const std::vector<uint8_t> bytes = BigArchive({Pattern(100, 1), Pattern(5000, 2), Pattern(200, 3)});
    const std::string path = List(bytes, dir.path());
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 3000;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ExtractReport report = ExtractBig(path, hackstr);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(report.Complete());
    EXPECT_EQ(report.failedEntries, std::vector<std::string>{"1.big"});
    EXPECT_EQ(report.filesWritten, 3);
    EXPECT_EQ(report.bytesWritten, 52 + 100 + 200);
    const fs::path folder = ExtractFolderPath(path);
    EXPECT_EQ(ReadAll(folder / "0.big"), Pattern(100, 1));
    EXPECT_EQ(ReadAll(folder / "2.big"), Pattern(200, 3));
    EXPECT_EQ(fs::file_size(folder / "1.big"), 3000u);  // what was written stays
}

TEST_F(BigExtract, NeverWritesOutsideTheFolder) {
    const std::vector<uint8_t> bytes = BigArchive({Pattern(10, 1), Pattern(20, 2)});
    const std::string path = List(bytes, dir.path() / "in");
    const fs::path folder = ExtractFolderPath(path);
    fs::create_directories(folder);
    const std::string outside = (dir.path() / "outside").string();
    WriteFile(outside, {7, 7, 7});
    fs::create_symlink(outside, folder / "1.big");  // a link left in the folder is replaced, not followed

    // Names that would leave the folder or name the folder itself.
    for (const char* name : {"../escape", "..", ".", "", "a/b"}) {
        archdata entry;
        entry.kind = 1;
        entry.size = 10;
        entry.offset = 52;
        entry.name = name;
        hackstr.entries.Add(std::move(entry));
    }

    const ExtractReport report = ExtractBig(path, hackstr);
    EXPECT_EQ(report.failedEntries, (std::vector<std::string>{"../escape", "..", ".", "", "a/b"}));
    EXPECT_EQ(report.filesWritten, 3);
    EXPECT_EQ(ReadAll(outside), (std::vector<uint8_t>{7, 7, 7}));
    EXPECT_FALSE(fs::is_symlink(folder / "1.big"));
    EXPECT_EQ(ReadAll(folder / "1.big"), Pattern(20, 2));
    EXPECT_FALSE(fs::exists(dir.path() / "in" / "escape"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "in"), fs::directory_iterator()), 2);
    EXPECT_EQ(ReadAll(path), bytes);
}

// An archive named like its own first member, extracted into the folder that holds it.
TEST_F(BigExtract, NeverOverwritesTheArchiveItself) {
    const fs::path parent = dir.path() / "out";
    const std::vector<uint8_t> bytes = BigArchive({Pattern(10, 1), Pattern(20, 2)});
    const std::string path = List(bytes, parent / "ext_0.big", "0.big");

    const ExtractReport report = ExtractBig(path, hackstr, parent.string());
    EXPECT_EQ(report.folder, (parent / "ext_0.big").string());
    EXPECT_EQ(report.failedEntries, std::vector<std::string>{"0.big"});
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_EQ(ReadAll(parent / "ext_0.big" / "1.big"), Pattern(20, 2));
}

}  // namespace
}  // namespace tarnwick
