#include "archive/big_listing.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "archive/big_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::BigEntry;
using testing::BigHeader;

class BigListing : public ::testing::Test {
protected:
    void SetUp() override { ResetBig(); }
    void TearDown() override { ResetBig(); }

    // Probes `bytes` written as `name`, the way the window does on a selection.
    int Probe(const std::vector<uint8_t>& bytes, const std::string& name = "A.BIG") {
        ResetBig();
        return OpenBig(dir.Write(name, bytes));
    }

    static const archdata& Entry(int32_t i) { return *hackstr.entries.GetItem(i); }

    testing::TempDir dir;
};

TEST_F(BigListing, SmallestArchiveListsHeaderAndMember) {
    ASSERT_EQ(Probe(BigHeader({{0x2A, 0, 0}})), 1);
    EXPECT_EQ(hackstr.flags, 1);
    EXPECT_EQ(hackstr.current, 0);
    EXPECT_EQ(hackstr.isArchive, 1);
    EXPECT_EQ(hackstr.archiveName, "A.BIG");
    ASSERT_EQ(hackstr.entries.Count(), 2);

    const archdata& header = Entry(0);
    EXPECT_EQ(header.offset, 0u);
    EXPECT_EQ(header.size, 28u);
    EXPECT_EQ(header.kind, 0);
    EXPECT_EQ(header.name, "A.BIG.bigh");
    EXPECT_EQ(header.description, "BIG file consist of 1files");

    const archdata& member = Entry(1);
    EXPECT_EQ(member.offset, 0u);
    EXPECT_EQ(member.size, 0u);
    EXPECT_EQ(member.kind, 1);
    EXPECT_EQ(member.name, "0.big");
    EXPECT_EQ(member.description, "Extracted file from BIG archive, N0, header ID 0x0000002A");
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Entry(i).reserved1, 0);
        EXPECT_EQ(Entry(i).reserved2, 0);
        EXPECT_EQ(Entry(i).children, nullptr);
    }
}

TEST_F(BigListing, MemberMustEndWithinTheFile) {
    struct Case {
        uint32_t offset, size;
        int listed;
    };
    const Case cases[] = {
        {27, 1, 1},           // last byte of the file
        {28, 1, 0},           // one byte past the end
        {0, 28, 1},           // the whole file, header included
        {0xFFFFFFFF, 1, 0},   // the sum would wrap to 0 in 32 bits
        {1, 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(Probe(BigHeader({{0x2A, c.size, c.offset}})), c.listed);
        EXPECT_EQ(hackstr.isArchive, c.listed);
        EXPECT_EQ(hackstr.flags, c.listed);
        EXPECT_EQ(hackstr.entries.Count(), c.listed ? 2 : 0);
        if (c.listed) {
            EXPECT_EQ(Entry(1).offset, c.offset);
        }
    }
}

TEST_F(BigListing, RefusesFilesThatAreNotArchives) {
    const std::vector<uint8_t> good = BigHeader({{0x2A, 0, 0}});
    std::vector<std::vector<uint8_t>> bad;
    bad.emplace_back(good.begin(), good.end() - 1);  // 27 bytes
    bad.push_back(std::vector<uint8_t>(64, 0));      // count 0
    bad.push_back({'C', 'C', 'B', ' ', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int i = 4; i < 16; ++i) {
        bad.push_back(good);
        bad.back()[i] = 1;  // the zero field
    }
    for (std::size_t k = 0; k < bad.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Probe(bad[k], "NOT.BIG"), 0);
        // Refused: the probed name stays, nothing is listed.
        EXPECT_EQ(hackstr.archiveName, "NOT.BIG");
        EXPECT_EQ(hackstr.current, -1);
        EXPECT_EQ(hackstr.flags, 0);
        EXPECT_EQ(hackstr.isArchive, 0);
        EXPECT_EQ(hackstr.entries.Count(), 0);
    }
}

TEST_F(BigListing, RealPicturesAndVideoAreNotArchives) {
    for (const char* name : {"Cockpit.cel", "Sky.img", "Ganymede.cv.Moov.FILM"}) {
        const std::string path = testing::SamplePath(name);
        if (path.empty()) GTEST_SKIP() << "samples not present";
        ResetBig();
        EXPECT_EQ(OpenBig(path), 0) << name;
        EXPECT_EQ(hackstr.archiveName, name);
    }
}

TEST_F(BigListing, UnopenablePathLeavesTheStateAlone) {
    ASSERT_EQ(Probe(BigHeader({{1, 0, 0}})), 1);
    EXPECT_EQ(OpenBig((dir.path() / "missing").string()), 0);
    EXPECT_EQ(OpenBig(dir.path().string()), 0);  // a folder
    EXPECT_EQ(hackstr.isArchive, 1);
    EXPECT_EQ(hackstr.archiveName, "A.BIG");
    EXPECT_EQ(hackstr.entries.Count(), 2);

    ResetBig();
    EXPECT_EQ(hackstr.current, -1);
    EXPECT_EQ(hackstr.flags, 0);
    EXPECT_EQ(hackstr.isArchive, 0);
    EXPECT_EQ(hackstr.archiveName, "");
    EXPECT_EQ(hackstr.entries.Count(), 0);
}

TEST_F(BigListing, NamesMembersByIndexAtTheWidthOfTheCount) {
    struct Case {
        uint32_t count;
        const char* first;
        const char* last;
    };
    for (const Case c : {Case{9, "0.big", "8.big"}, Case{10, "00.big", "09.big"},
                         Case{100, "000.big", "099.big"}, Case{1000, "0000.big", "0999.big"}}) {
        SCOPED_TRACE(c.count);
        // Every member is the last byte of the file; 1000 entries span several table reads.
        const uint32_t fileSize = 16 + 12 * c.count;
        std::vector<BigEntry> entries;
        for (uint32_t k = 0; k < c.count; ++k) entries.push_back({k, 1, fileSize - 1});
        ASSERT_EQ(Probe(BigHeader(entries), "MUSIC.BIG"), 1);
        ASSERT_EQ(hackstr.entries.Count(), static_cast<int32_t>(c.count + 1));
        EXPECT_EQ(Entry(0).name, "MUSIC.BIG.bigh");
        EXPECT_EQ(Entry(0).size, fileSize);
        EXPECT_EQ(Entry(0).description, "BIG file consist of " + std::to_string(c.count) + "files");
        EXPECT_EQ(Entry(1).name, c.first);
        EXPECT_EQ(Entry(static_cast<int32_t>(c.count)).name, c.last);
        for (uint32_t k = 0; k < c.count; ++k) {
            const archdata& e = Entry(static_cast<int32_t>(k + 1));
            ASSERT_EQ(e.offset, fileSize - 1);
            ASSERT_EQ(e.description,
                      "Extracted file from BIG archive, N" + std::to_string(k) + ", header ID 0x" + Hex8(k));
        }
    }
}

TEST_F(BigListing, DescribesHeaderIdInUpperCaseHex) {
    std::vector<BigEntry> entries(12, BigEntry{0, 0, 0});
    entries[3].id = 171;
    ASSERT_EQ(Probe(BigHeader(entries), "MUSIC.BIG"), 1);
    EXPECT_EQ(Entry(0).description, "BIG file consist of 12files");
    EXPECT_EQ(Entry(4).name, "03.big");
    EXPECT_EQ(Entry(4).description, "Extracted file from BIG archive, N3, header ID 0x000000AB");
}

TEST(BigNumbers, Hex8AndPadNumber) {
    EXPECT_EQ(Hex8(0), "00000000");
    EXPECT_EQ(Hex8(255), "000000FF");
    EXPECT_EQ(Hex8(0xFFFFFFFF), "FFFFFFFF");
    EXPECT_EQ(Hex8(0x0123ABCD), "0123ABCD");
    EXPECT_EQ(PadNumber(0, 1), "0");
    EXPECT_EQ(PadNumber(9, 10), "09");
    EXPECT_EQ(PadNumber(42, 100), "042");
    EXPECT_EQ(PadNumber(99, 100), "099");
    EXPECT_EQ(PadNumber(12345, 2147483647), "0000012345");
}

// A table that ends before its count says, met while reading: no entry may reach the state,
// also not the ones before the gap, and what the state held stays.
TEST_F(BigListing, ParseIsAllOrNothing) {
    ASSERT_EQ(Probe(BigHeader({{7, 0, 0}}), "KEEP.BIG"), 1);
    const archdata* kept = hackstr.entries.GetItem(1);

    std::vector<BigEntry> entries(1500, BigEntry{1, 0, 0});
    std::vector<uint8_t> cut = BigHeader(entries);
    cut.resize(cut.size() - 5);
    const std::string cutPath = dir.Write("cut", cut);
    std::vector<uint8_t> badLast = BigHeader(entries);
    badLast[badLast.size() - 4] = 0xFF;  // last member's offset far past the end
    const std::string badPath = dir.Write("bad", badLast);

    for (const std::string& path : {cutPath, badPath}) {
        File file = File::OpenRead(path);
        ASSERT_TRUE(file.IsOpen());
        // The size claims the whole table, so only the reads themselves can find the cut.
        EXPECT_EQ(ParseBig(file, 0, static_cast<int64_t>(badLast.size()), hackstr), 0);
        EXPECT_EQ(hackstr.entries.Count(), 2);
        EXPECT_EQ(hackstr.entries.GetItem(1), kept);
        EXPECT_EQ(kept->description, "Extracted file from BIG archive, N0, header ID 0x00000007");
        EXPECT_EQ(hackstr.archiveName, "KEEP.BIG");
        EXPECT_EQ(hackstr.isArchive, 1);
    }
}

// A count whose listing could not be numbered in 32 bits is refused before any entry is read;
// the file is sparse, its table all zeros, so every entry would pass.
TEST_F(BigListing, RefusesACountTooLargeToList) {
    std::vector<uint8_t> head;
    testing::PutBE32(head, 0x7FFFFFFF);
    head.resize(16, 0);
    const std::string path = dir.Write("HUGE.BIG", head);
    std::error_code ec;
    std::filesystem::resize_file(path, 16 + 12 * uint64_t{0x7FFFFFFF}, ec);
    if (ec) GTEST_SKIP() << "no sparse files here: " << ec.message();
    ResetBig();
    EXPECT_EQ(OpenBig(path), 0);
    EXPECT_EQ(hackstr.entries.Count(), 0);
}

TEST_F(BigListing, SecondBlockKeepsTheFirstInPlace) {
    // A state of its own, so that blocks left by other listings do not count.
    HackStr state;
    state.archiveName = "A.BIG";
    std::vector<BigEntry> entries(63, BigEntry{0, 0, 0});
    File first = File::OpenRead(dir.Write("64", BigHeader(entries)));
    ASSERT_EQ(ParseBig(first, 0, first.Size(), state), 1);  // 64 entries: one full block
    EXPECT_EQ(state.entries.BlockCount(), 1);
    std::vector<const archdata*> before;
    for (int32_t i = 0; i < 64; ++i) before.push_back(state.entries.GetItem(i));

    entries.push_back({0, 0, 0});
    state.entries.Clear();
    File second = File::OpenRead(dir.Write("65", BigHeader(entries)));
    ASSERT_EQ(ParseBig(second, 0, second.Size(), state), 1);
    ASSERT_EQ(state.entries.Count(), 65);
    EXPECT_EQ(state.entries.BlockCount(), 2);
    EXPECT_EQ(state.entries.Capacity(), 128);
    for (int32_t i = 0; i < 64; ++i) EXPECT_EQ(state.entries.GetItem(i), before[i]);
    EXPECT_EQ(state.entries.GetItem(64)->name, "63.big");
}

}  // namespace
}  // namespace tarnwick
