// BIG archives extracted and packed again.

#include "archive/big_pack.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/big_builder.h"
#include "archive/big_extract.h"
#include "archive/big_listing.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;

// Holds plain paths, not the files themselves, so the TempDir passed to ExtractInto must outlive
// it.
struct Extracted {
    std::string archive;
    std::string folder;
};

// Writes the archive, lists it and extracts it, and takes the folder from the extraction report.
// The checks are EXPECT because gtest's ASSERT macros return without a value, which a function
// returning Extracted can't do.
Extracted ExtractInto(const testing::TempDir& dir, const std::vector<uint8_t>& archive) {
    Extracted e{dir.Write("DATA.BIG", archive), ""};
    const Result<BigListing> listing = BigListing::Open(e.archive);
    EXPECT_TRUE(listing);
    const ExtractReport report = ExtractBig(e.archive, *listing);
    EXPECT_TRUE(report.Complete());
    e.folder = report.folder;
    return e;
}

TEST(BigPack, UnchangedMembersGiveTheSameBytes) {
    testing::TempDir dir;
    // The empty member and the 17-byte one sit among larger ones, so a repack that dropped empty
    // members or rounded sizes would change the bytes.
    const std::vector<uint8_t> archive =
        testing::BigArchive({testing::Pattern(3000, 1), {}, testing::Pattern(17, 2), testing::Pattern(2048, 3)});
    const Extracted e = ExtractInto(dir, archive);
    const std::string packed = (dir.path() / "AGAIN.BIG").string();
    const Result<PackReport> report = PackBig(e.folder, packed);
    ASSERT_TRUE(report) << report.error().Message();
    EXPECT_TRUE(report->keptLayout);
    EXPECT_EQ(ReadAll(packed), archive);
}

TEST(BigPack, GapsBetweenMembersComeBackAsZeros) {
    testing::TempDir dir;
    // Two members at 2048-byte places, as a disc's archive may hold them.
    std::vector<uint8_t> archive = testing::BigHeader({{7, 100, 2048}, {9, 5, 4096}});
    // The header takes 16 + 12 * 2 = 40 bytes and the last member ends at 4096 + 5 = 4101. The
    // resize fills all of that behind the header with zeros, and the two copies leave the gaps as
    // they are.
    archive.resize(4101, 0);
    const std::vector<uint8_t> a = testing::Pattern(100, 4), b = testing::Pattern(5, 5);
    std::copy(a.begin(), a.end(), archive.begin() + 2048);
    std::copy(b.begin(), b.end(), archive.begin() + 4096);
    const Extracted e = ExtractInto(dir, archive);
    const std::string packed = (dir.path() / "AGAIN.BIG").string();
    ASSERT_TRUE(PackBig(e.folder, packed));
    EXPECT_EQ(ReadAll(packed), archive);

    // A member grows: the members move, keep their 2048-byte places and their IDs.
    dir.Write((fs::path(e.folder).lexically_relative(dir.path()) / "0.big").string(), testing::Pattern(3000, 6));
    // Writes over the AGAIN.BIG made above, so this also covers an output path that already
    // exists.
    const Result<PackReport> report = PackBig(e.folder, packed);
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->keptLayout);
    const Result<BigListing> listing = BigListing::Open(packed);
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->Count(), 3);
    // Entry 0 is the header, so the members are entries 1 and 2. The first now ends at 2048 + 3000
    // = 5048; the next multiple of 2048 is 6144, so the second moves there from 4096.
    EXPECT_EQ(listing->Entry(1).offset, 2048u);
    EXPECT_EQ(listing->Entry(1).size, 3000u);
    EXPECT_EQ(listing->Entry(2).offset, 6144u);
    EXPECT_EQ(listing->HeaderId(2), 9u);
    const std::vector<uint8_t> bytes = ReadAll(packed);
    // 6144 + 5: the file ends with its last member and is not padded to the next 2048-byte place.
    ASSERT_EQ(bytes.size(), 6149u);
    EXPECT_TRUE(std::equal(b.begin(), b.end(), bytes.begin() + 6144));
}

TEST(BigPack, Refusals) {
    testing::TempDir dir;
    const Extracted e = ExtractInto(dir, testing::BigArchive({testing::Pattern(10, 1), testing::Pattern(10, 2)}));
    // Never over a file of the folder.
    const std::string member = (fs::path(e.folder) / "0.big").string();
    const Result<PackReport> over = PackBig(e.folder, member);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().code, ErrorCode::Refused);
    // The refusal must come before the output is opened for writing, or the member would already
    // be truncated.
    EXPECT_EQ(ReadAll(member), testing::Pattern(10, 1));
    // A member missing.
    fs::remove(fs::path(e.folder) / "1.big");
    EXPECT_FALSE(PackBig(e.folder, (dir.path() / "X.BIG").string()));
    // A failed pack leaves no output behind.
    EXPECT_FALSE(fs::exists(dir.path() / "X.BIG"));
    // No header.
    fs::create_directory(dir.path() / "empty");
    const Result<PackReport> empty = PackBig((dir.path() / "empty").string(), (dir.path() / "X.BIG").string());
    ASSERT_FALSE(empty);
    EXPECT_NE(empty.error().cause.find("no archive header"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick
