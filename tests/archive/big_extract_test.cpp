/*
 * Checks the extraction of BIG archives against real files in a temporary folder. A test builds
 * the archive bytes, has List write them to disk and read the listing, and then runs ExtractBig on
 * the path and that listing. Because listing and extraction are separate steps, some tests change
 * or remove the archive between them. The rest compare the written files, the report's counts and
 * its error with what the builder put in, and look for files that should not be there.
 */
#include "archive/big_extract.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "archive/big_builder.h"
#include "archive/file_name.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::BigArchive;
using testing::Pattern;
using testing::ReadAll;

// Copies `size` bytes from `from`; the range must lie inside `bytes`, as nothing checks it.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t size) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(from + size)};
}

// Replaces what the file held. The ASSERT leaves only this function, so the calling test runs on
// after a failure, though it is marked as failed.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Overwrites four bytes in place, unlike PutBE32, which appends; it is used to patch table rows of
// a finished archive.
void SetBE32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// List must run before a test reads `*listing`, which is empty until an archive has been listed
// successfully.
class BigExtract : public ::testing::Test {
protected:
    // Writes `bytes` as `name` in `where` and lists it.
    std::string List(const std::vector<uint8_t>& bytes, const fs::path& where, const std::string& name = "DATA.BIG") {
        fs::create_directories(where);
        const std::string path = (where / name).string();
        WriteFile(path, bytes);
        Result<BigListing> listed = BigListing::Open(path);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and List
        // has to return the path.
        EXPECT_TRUE(listed.ok());
        if (listed) listing = std::move(*listed);
        return path;
    }

    // Counts the direct entries of whatever kind, so a leftover temporary file inside the folder
    // would raise the number.
    static std::size_t FilesIn(const fs::path& folder) {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    testing::TempDir dir;
    std::optional<BigListing> listing;
};

TEST(BigExtractPaths, FolderSitsBesideTheArchiveOrInTheGivenParent) {
    EXPECT_EQ(ExtractFolderPath("/data/GAME/DATA.BIG"), "/data/GAME/ext_DATA.BIG");
    // An archive in the root keeps the leading slash and does not turn into a relative path.
    EXPECT_EQ(ExtractFolderPath("/X.BIG"), "/ext_X.BIG");
    EXPECT_EQ(ExtractFolderPath("DATA.BIG"), "ext_DATA.BIG");
    EXPECT_EQ(ExtractFolderPath("/data/GAME/DATA.BIG", "out"), "out/ext_DATA.BIG");
    EXPECT_EQ(ExtractFolderPath("/data/GAME/DATA.BIG", "/out/"), "/out/ext_DATA.BIG");
    // Only the slash separates folders here; a colon or backslash stays part of the file name.
    EXPECT_EQ(ExtractFileName("/a/b:c\\d.BIG"), "b:c\\d.BIG");
    EXPECT_EQ(ExtractFileDir("/a/b/c.BIG"), "/a/b");
}

TEST_F(BigExtract, WritesHeaderThenEveryMemberWhole) {
    // Sizes around the copy blocks; the last member lies inside the header.
    constexpr std::size_t b = 65536;
    // One byte below, at and above 65536 shows a wrong last block; 2 * b ends exactly on a block.
    // The closing 0 only reserves a row, patched below.
    const std::vector<std::size_t> sizes = {0, 1, 2048, 2049, 4096, b - 1, b, b + 1, 2 * b, 0};
    const std::size_t n = sizes.size();
    std::vector<std::vector<uint8_t>> members;
    for (std::size_t k = 0; k < n; ++k) members.push_back(Pattern(sizes[k], static_cast<uint8_t>(k)));
    std::vector<uint8_t> bytes = BigArchive(members);
    // With ten members the header is 136 bytes and the last row starts at 124, so its size is at
    // 128 and its offset at 132.
    SetBE32(bytes, 16 + 12 * (n - 1) + 4, 20);  // the last member: 20 bytes ...
    SetBE32(bytes, 16 + 12 * (n - 1) + 8, 4);   // ... from offset 4, inside the header
    // Bytes 4 to 23 are the zero field and the first two words of row 0, which is what the last
    // file must hold.
    members.back() = Slice(bytes, 4, 20);
    const std::string path = List(bytes, dir.path() / "GAME");

    const ExtractReport report = ExtractBig(path, *listing);
    const fs::path folder = dir.path() / "GAME" / "ext_DATA.BIG";
    ASSERT_TRUE(report.Complete()) << report.error->Message();
    EXPECT_EQ(report.folder, folder.string());
    // One more than the members, for the header's own file.
    EXPECT_EQ(report.filesWritten, static_cast<int32_t>(n + 1));
    // The 20 bytes inside the header count twice, once in the header's file and once as the last
    // member: 136 + 335894 = 336030.
    int64_t total = 16 + 12 * n;
    for (const auto& m : members) total += static_cast<int64_t>(m.size());
    EXPECT_EQ(report.bytesWritten, total);

    EXPECT_EQ(ReadAll(folder / "DATA.BIG.bigh"), Slice(bytes, 0, 16 + 12 * n));
    for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(ReadAll(folder / (PadNumber(static_cast<int32_t>(k), static_cast<int32_t>(n)) + ".big")), members[k]) << k;
    EXPECT_EQ(FilesIn(folder), n + 1);
    EXPECT_EQ(ReadAll(path), bytes);  // the archive is never changed
}

TEST_F(BigExtract, SecondRunReplacesTheSameFiles) {
    const std::vector<uint8_t> bytes = BigArchive({Pattern(3000, 1), Pattern(10, 2), Pattern(0, 3)});
    const std::string path = List(bytes, dir.path());
    const fs::path folder = ExtractFolderPath(path);
    ASSERT_TRUE(ExtractBig(path, *listing).Complete());
    // If the old file were overwritten without being cut, its tail would remain behind the 10 new
    // bytes.
    WriteFile((folder / "1.big").string(), Pattern(9000, 9));  // longer than the member

    const ExtractReport again = ExtractBig(path, *listing);
    EXPECT_TRUE(again.Complete());
    // Replaced files count as written too: the header and three members.
    EXPECT_EQ(again.filesWritten, 4);
    EXPECT_EQ(ReadAll(folder / "0.big"), Pattern(3000, 1));
    EXPECT_EQ(ReadAll(folder / "1.big"), Pattern(10, 2));
    EXPECT_EQ(ReadAll(folder / "2.big"), std::vector<uint8_t>{});
    EXPECT_EQ(FilesIn(folder), 4u);
}

TEST_F(BigExtract, ArchiveCutShortAfterListingGivesShortFilesWithoutFailing) {
    constexpr std::size_t b = 65536;
    const std::vector<uint8_t> bytes = BigArchive({Pattern(b, 1), Pattern(2 * b, 2), Pattern(100, 3)});
    const std::string path = List(bytes, dir.path());
    // The header takes 52 bytes and member 0 the next 65536, which leaves b + 3000 bytes of member
    // 1. Member 2 would start at 52 + 3 * b, past the new end.
    fs::resize_file(path, 16 + 36 + b + b + 3000);  // inside the second member, past one block

    const ExtractReport report = ExtractBig(path, *listing);
    // The listing still holds the old sizes; running out of archive bytes shortens the files but
    // is not reported as an error.
    EXPECT_TRUE(report.Complete());
    EXPECT_EQ(report.filesWritten, 4);
    const fs::path folder = ExtractFolderPath(path);
    EXPECT_EQ(ReadAll(folder / "0.big"), Pattern(b, 1));
    EXPECT_EQ(ReadAll(folder / "1.big"), Slice(Pattern(2 * b, 2), 0, b + 3000));
    EXPECT_TRUE(ReadAll(folder / "2.big").empty());
}

TEST_F(BigExtract, ArchiveGoneAfterListingMakesNoFolder) {
    const std::string path = List(BigArchive({Pattern(5, 1)}), dir.path());
    // The listing stays valid in memory, so the failure has to come from ExtractBig opening the
    // path again.
    fs::remove(path);
    const ExtractReport gone = ExtractBig(path, *listing);
    ASSERT_FALSE(gone.Complete());
    EXPECT_EQ(gone.error->code, ErrorCode::CannotOpen);
    EXPECT_NE(gone.error->Message().find("No such file or directory"), std::string::npos);
    // The archive must therefore be opened before the folder is made.
    EXPECT_FALSE(fs::exists(ExtractFolderPath(path)));
}

TEST_F(BigExtract, FolderThatCannotBeMadeStopsBeforeAnyEntry) {
    const std::string path = List(BigArchive({Pattern(5, 1), Pattern(6, 2)}), dir.path());
    const std::string folder = ExtractFolderPath(path);
    WriteFile(folder, {42});  // a file stands where the folder would go

    const ExtractReport report = ExtractBig(path, *listing);
    ASSERT_FALSE(report.Complete());
    EXPECT_EQ(report.error->code, ErrorCode::Refused);
    EXPECT_EQ(report.error->file, folder);
    // Not even the header's file counts, since it would go into the same folder.
    EXPECT_EQ(report.filesWritten, 0);
    EXPECT_EQ(ReadAll(folder), std::vector<uint8_t>{42});
}

// A file size limit makes writes fail part-way, as a full disk does: the extraction stops
// there, names the cause, and leaves no partial file.
TEST_F(BigExtract, FailedWriteStopsWithItsCauseAndLeavesNoPartialFile) {
    const std::vector<uint8_t> bytes = BigArchive({Pattern(100, 1), Pattern(5000, 2), Pattern(200, 3)});
    const std::string path = List(bytes, dir.path());
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // 3000 lets the 52-byte header and the 100-byte member through and stops the 5000-byte one
    // part-way. Only the soft limit drops, so it can be raised again afterwards.
    small.rlim_cur = 3000;
    // By default SIGXFSZ ends the process; when it is ignored, the write fails with EFBIG instead
    // and the extraction can report it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Set only after List, whose archive of 5352 bytes would itself go over the limit.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ExtractReport report = ExtractBig(path, *listing);
    // Both settings are process-wide, so they are put back before the first ASSERT can leave the
    // test and carry them into later ones.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(report.Complete());
    EXPECT_EQ(report.error->code, ErrorCode::WriteFailed);
    const fs::path folder = ExtractFolderPath(path);
    EXPECT_EQ(report.error->file, (folder / "1.big").string());
    EXPECT_NE(report.error->cause.find("File too large"), std::string::npos) << report.error->cause;
    // The header's file and 0.big; the bytes of the failed member are left out of the total below
    // as well.
    EXPECT_EQ(report.filesWritten, 2);
    EXPECT_EQ(report.bytesWritten, 52 + 100);
    EXPECT_EQ(ReadAll(folder / "0.big"), Pattern(100, 1));
    EXPECT_FALSE(fs::exists(folder / "1.big"));
    // Member 2 would fit under the limit, so its absence shows that the run stopped at the first
    // failure.
    EXPECT_FALSE(fs::exists(folder / "2.big"));
    EXPECT_EQ(FilesIn(folder), 2u);  // no temporary file stays
}

// 1 MiB of data named 2000 times: the copies would be 2 GB.
TEST_F(BigExtract, OverlappingMembersAreRefusedBeforeAnythingIsWritten) {
    constexpr uint32_t kCount = 2000, kData = 1 << 20;
    // Every row points at the same 1 MiB right behind the table, at offset 24016.
    std::vector<testing::BigEntry> rows(kCount, testing::BigEntry{0, kData, 16 + 12 * kCount});
    std::vector<uint8_t> bytes = testing::BigHeader(rows);
    // The data is appended once, so the file is only 1072592 bytes long and each row still lies
    // inside it.
    bytes.resize(bytes.size() + kData, 0x55);
    const std::string path = List(bytes, dir.path());

    const ExtractReport report = ExtractBig(path, *listing);
    ASSERT_FALSE(report.Complete());
    EXPECT_EQ(report.error->code, ErrorCode::Refused);
    // The first clashing pair is named. Sharing bytes with the header, as in the first extraction
    // test, is accepted; sharing them with another member is not.
    EXPECT_EQ(report.error->Message(), path + ": members 0 and 1 overlap (possible zip bomb)");
    EXPECT_FALSE(fs::exists(ExtractFolderPath(path)));
}

// Members that need more than the output's file system has free: a 1 MiB file system
// mounted in a mount namespace of a child of its own, where one can be had.
TEST_F(BigExtract, ArchiveLargerThanTheFreeSpaceIsRefusedBeforeAnythingIsWritten) {
    const std::string path = List(BigArchive({Pattern(1 << 20, 1), Pattern(1 << 20, 2)}), dir.path());
    const fs::path small = dir.path() / "small";
    fs::create_directory(small);
    // The lambda runs in a child process, where a gtest failure would not reach this one, so each
    // failed check returns its own number and 0 means that all held.
    const int code = testing::InSmallFileSystem(small, 1 << 20, [&] {
        const ExtractReport report = ExtractBig(path, *listing, small.string());
        // Complete() is tested first, so `error` is read only after a run that failed.
        if (report.Complete() || report.error->code != ErrorCode::Refused) return 10;
        const std::string& cause = report.error->cause;
        // Two members of 1048576 bytes and a 40-byte header make 2097192 bytes; the header's file
        // is part of the need.
        if (cause.find("needs " + std::to_string(2 * (1 << 20) + 40) + " bytes") == std::string::npos) return 11;
        if (cause.find("bytes free") == std::string::npos) return 12;
        // The error names the output's parent, where space is short, and not the archive.
        if (report.error->file != small.string()) return 13;
        return fs::exists(small / "ext_DATA.BIG") ? 14 : 0;
    });
    if (code == testing::kNoSmallFileSystem) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(code, 0);
}

// Fifty empty members need fifty-two files (with the header's file and their folder), more
// than a file system of twenty has; a file of a few hundred bytes must not fill a disk's file table either.
TEST_F(BigExtract, MoreMembersThanTheFileSystemHasFilesForAreRefused) {
    // The archive is just 616 bytes, far below the 1 MiB given, so only the number of files can be
    // the reason for refusal.
    const std::string path = List(BigArchive(std::vector<std::vector<uint8_t>>(50)), dir.path());
    const fs::path small = dir.path() / "small";
    fs::create_directory(small);
    const int code = testing::InSmallFileSystem(
        small, 1 << 20,
        [&] {
            const ExtractReport report = ExtractBig(path, *listing, small.string());
            if (report.Complete() || report.error->code != ErrorCode::Refused) return 10;
            if (report.error->cause.find("needs 52 files, its file system has room for") == std::string::npos) return 11;
            return fs::exists(small / "ext_DATA.BIG") ? 12 : 0;
        },
        20);
    if (code == testing::kNoSmallFileSystem) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(code, 0);
}

// Links standing at the targets are replaced, never written through: a symbolic link to a
// file outside, and a hard link to another name.
TEST_F(BigExtract, LinksAtTheTargetsAreReplacedNotFollowed) {
    const std::vector<uint8_t> bytes = BigArchive({Pattern(10, 1), Pattern(20, 2)});
    const std::string path = List(bytes, dir.path() / "in");
    const fs::path folder = ExtractFolderPath(path);
    // The folder exists before the run, as after an earlier extraction, so the links already stand
    // where the members go.
    fs::create_directories(folder);
    const std::string outside = (dir.path() / "outside").string();
    const std::string other = (dir.path() / "other").string();
    WriteFile(outside, {7, 7, 7});
    WriteFile(other, {8, 8});
    fs::create_symlink(outside, folder / "1.big");
    fs::create_hard_link(other, folder / "0.big");

    const ExtractReport report = ExtractBig(path, *listing);
    ASSERT_TRUE(report.Complete()) << report.error->Message();
    // Writing through either link would have changed these two files, which lie outside the
    // extraction folder.
    EXPECT_EQ(ReadAll(outside), (std::vector<uint8_t>{7, 7, 7}));
    EXPECT_EQ(ReadAll(other), (std::vector<uint8_t>{8, 8}));
    // is_symlink looks at the entry itself, so this shows that a regular file took the link's
    // place; reading the content alone could not.
    EXPECT_FALSE(fs::is_symlink(folder / "1.big"));
    EXPECT_EQ(ReadAll(folder / "0.big"), Pattern(10, 1));
    EXPECT_EQ(ReadAll(folder / "1.big"), Pattern(20, 2));
    EXPECT_EQ(ReadAll(path), bytes);
}

TEST_F(BigExtract, FolderThatIsALinkIsRefused) {
    const std::string path = List(BigArchive({Pattern(10, 1)}), dir.path());
    fs::create_directory(dir.path() / "elsewhere");
    // The link leads to a real, writable folder, so a plain check that a directory exists would
    // let it pass.
    fs::create_directory_symlink(dir.path() / "elsewhere", ExtractFolderPath(path));
    const ExtractReport report = ExtractBig(path, *listing);
    ASSERT_FALSE(report.Complete());
    EXPECT_EQ(FilesIn(dir.path() / "elsewhere"), 0u);
}

// An archive named like its own first member, extracted into the folder that holds it.
TEST_F(BigExtract, NeverReplacesTheArchiveItself) {
    const fs::path parent = dir.path() / "out";
    const std::vector<uint8_t> bytes = BigArchive({Pattern(10, 1), Pattern(20, 2)});
    // For the archive name 0.big the folder becomes out/ext_0.big, where the archive already lies,
    // and member 0 is also called 0.big, so both have the same path.
    const std::string path = List(bytes, parent / "ext_0.big", "0.big");

    const ExtractReport report = ExtractBig(path, *listing, parent.string());
    EXPECT_EQ(report.folder, (parent / "ext_0.big").string());
    ASSERT_FALSE(report.Complete());
    EXPECT_EQ(report.error->code, ErrorCode::Refused);
    // The error names the archive, the target that was refused, and its bytes must be unchanged.
    EXPECT_EQ(report.error->file, path);
    EXPECT_EQ(ReadAll(path), bytes);
}

}  // namespace
}  // namespace tarnwick
