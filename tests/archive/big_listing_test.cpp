#include "archive/big_listing.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "archive/big_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::BigHeader;
using Row = testing::BigEntry;

class BigListingTest : public ::testing::Test {
protected:
    // Lists `bytes` written as `name`, the way the window does on a selection.
    Result<BigListing> Probe(const std::vector<uint8_t>& bytes, const std::string& name = "A.BIG") {
        return BigListing::Open(dir.Write(name, bytes));
    }

    testing::TempDir dir;
};

TEST_F(BigListingTest, SmallestArchiveListsHeaderAndMember) {
    const Result<BigListing> listing = Probe(BigHeader({{0x2A, 0, 0}}));
    ASSERT_TRUE(listing.ok());
    EXPECT_EQ(listing->archiveName(), "A.BIG");
    ASSERT_EQ(listing->Count(), 2);

    EXPECT_EQ(listing->Entry(0).offset, 0u);
    EXPECT_EQ(listing->Entry(0).size, 28u);
    EXPECT_EQ(listing->Entry(0).kind, BigEntry::Kind::Header);
    EXPECT_EQ(listing->Name(0), "A.BIG.bigh");
    EXPECT_EQ(listing->Description(0), "BIG file consist of 1files");

    EXPECT_EQ(listing->Entry(1).offset, 0u);
    EXPECT_EQ(listing->Entry(1).size, 0u);
    EXPECT_EQ(listing->Entry(1).kind, BigEntry::Kind::Member);
    EXPECT_EQ(listing->Name(1), "0.big");
    EXPECT_EQ(listing->Description(1), "Extracted file from BIG archive, N0, header ID 0x0000002A");
}

TEST_F(BigListingTest, MemberMustEndWithinTheFile) {
    struct Case {
        uint32_t offset, size;
        bool listed;
    };
    const Case cases[] = {
        {27, 1, true},           // last byte of the file
        {28, 1, false},          // one byte past the end
        {0, 28, true},           // the whole file, header included
        {0xFFFFFFFF, 1, false},  // the sum would wrap to 0 in 32 bits
        {1, 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const Result<BigListing> listing = Probe(BigHeader({{0x2A, c.size, c.offset}}));
        ASSERT_EQ(listing.ok(), c.listed);
        if (c.listed) {
            EXPECT_EQ(listing->Count(), 2);
            EXPECT_EQ(listing->Entry(1).offset, c.offset);
        } else {
            EXPECT_EQ(listing.error().code, ErrorCode::NotThisKind);
        }
    }
}

TEST_F(BigListingTest, RefusesFilesThatAreNotArchives) {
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
        const Result<BigListing> listing = Probe(bad[k], "NOT.BIG");
        ASSERT_FALSE(listing.ok());
        EXPECT_EQ(listing.error().code, ErrorCode::NotThisKind);
        EXPECT_EQ(listing.error().file, (dir.path() / "NOT.BIG").string());
    }
}

TEST_F(BigListingTest, RealPicturesAndVideoAreNotArchives) {
    for (const char* name : {"Cockpit.cel", "Sky.img", "Ganymede.cv.Moov.FILM"}) {
        const std::string path = testing::SamplePath(name);
        if (path.empty()) GTEST_SKIP() << "samples not present";
        EXPECT_FALSE(BigListing::Open(path).ok()) << name;
    }
}

TEST_F(BigListingTest, UnopenablePathsAreNotArchives) {
    for (const std::string& path : {(dir.path() / "missing").string(), dir.path().string()}) {
        const Result<BigListing> listing = BigListing::Open(path);
        ASSERT_FALSE(listing.ok());
        EXPECT_EQ(listing.error().code, ErrorCode::CannotOpen);
    }
}

TEST_F(BigListingTest, NamesMembersByIndexAtTheWidthOfTheCount) {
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
        std::vector<Row> entries;
        for (uint32_t k = 0; k < c.count; ++k) entries.push_back({k, 1, fileSize - 1});
        const Result<BigListing> listing = Probe(BigHeader(entries), "MUSIC.BIG");
        ASSERT_TRUE(listing.ok());
        ASSERT_EQ(listing->Count(), static_cast<int32_t>(c.count + 1));
        EXPECT_EQ(listing->Name(0), "MUSIC.BIG.bigh");
        EXPECT_EQ(listing->Entry(0).size, fileSize);
        EXPECT_EQ(listing->Description(0), "BIG file consist of " + std::to_string(c.count) + "files");
        EXPECT_EQ(listing->Name(1), c.first);
        EXPECT_EQ(listing->Name(static_cast<int32_t>(c.count)), c.last);
        for (uint32_t k = 0; k < c.count; ++k) {
            const auto i = static_cast<int32_t>(k + 1);
            ASSERT_EQ(listing->Entry(i).offset, fileSize - 1);
            ASSERT_EQ(listing->Description(i),
                      "Extracted file from BIG archive, N" + std::to_string(k) + ", header ID 0x" + Hex8(k));
        }
    }
}

TEST_F(BigListingTest, DescribesHeaderIdInUpperCaseHex) {
    std::vector<Row> entries(12, Row{0, 0, 0});
    entries[3].id = 171;
    const Result<BigListing> listing = Probe(BigHeader(entries), "MUSIC.BIG");
    ASSERT_TRUE(listing.ok());
    EXPECT_EQ(listing->Description(0), "BIG file consist of 12files");
    EXPECT_EQ(listing->Name(4), "03.big");
    EXPECT_EQ(listing->Description(4), "Extracted file from BIG archive, N3, header ID 0x000000AB");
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

// A table cut short, or one whose last entry points past the end, found only by reading.
TEST_F(BigListingTest, TableFaultsFoundWhileReadingRefuseTheFile) {
    std::vector<Row> entries(1500, Row{1, 0, 0});
    std::vector<uint8_t> cut = BigHeader(entries);
    cut.resize(cut.size() - 5);
    const std::string cutPath = dir.Write("cut", cut);
    std::vector<uint8_t> badLast = BigHeader(entries);
    badLast[badLast.size() - 4] = 0xFF;  // last member's offset far past the end
    const std::string badPath = dir.Write("bad", badLast);

    // The size claims the whole table, so only the reads themselves can find the cut.
    class Claiming : public ByteSource {
    public:
        Claiming(std::shared_ptr<ByteSource> file, int64_t size) : file_(std::move(file)), size_(size) {}
        int64_t Size() const override { return size_; }
        Result<std::size_t> ReadAt(int64_t offset, void* buffer, std::size_t count) override {
            return file_->ReadAt(offset, buffer, count);
        }
        const std::string& Name() const override { return file_->Name(); }

    private:
        std::shared_ptr<ByteSource> file_;
        int64_t size_;
    };
    for (const std::string& path : {cutPath, badPath}) {
        Result<std::shared_ptr<ByteSource>> file = OpenFileSource(path);
        ASSERT_TRUE(file.ok());
        Claiming claiming(*file, static_cast<int64_t>(badLast.size()));
        const auto listing = BigListing::Parse(claiming, 0, "X");
        ASSERT_FALSE(listing.ok());
        EXPECT_EQ(listing.error().code, ErrorCode::NotThisKind);
    }
}

// A count whose listing could not be numbered in 32 bits is refused before any entry is read;
// the file is sparse, its table all zeros, so every entry would pass.
TEST_F(BigListingTest, RefusesACountTooLargeToList) {
    std::vector<uint8_t> head;
    testing::PutBE32(head, 0x7FFFFFFF);
    head.resize(16, 0);
    const std::string path = dir.Write("HUGE.BIG", head);
    std::error_code ec;
    std::filesystem::resize_file(path, 16 + 12 * uint64_t{0x7FFFFFFF}, ec);
    if (ec) GTEST_SKIP() << "no sparse files here: " << ec.message();
    EXPECT_FALSE(BigListing::Open(path).ok());
}

// A sparse archive of ten million empty members: the listing must cost at most 32 bytes per
// entry, and counting its members none. Measured in a child whose address space is capped.
TEST_F(BigListingTest, ListingCostsAtMost32BytesPerEntry) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer maps more than any cap would allow";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer maps more than any cap would allow";
#endif
#endif
    constexpr uint32_t kCount = 10'000'000;
    std::vector<uint8_t> head;
    testing::PutBE32(head, kCount);
    head.resize(16, 0);
    const std::string path = dir.Write("SPARSE.BIG", head);
    std::error_code ec;
    std::filesystem::resize_file(path, 16 + 12 * uint64_t{kCount}, ec);
    if (ec) GTEST_SKIP() << "no sparse files here: " << ec.message();

    struct Case {
        bool count;
        uint64_t bytes;  // address space allowed beyond what the child already has
    };
    for (const Case c : {Case{false, 32ull * kCount}, Case{true, 16ull << 20}}) {
        SCOPED_TRACE(c.count ? "count" : "list");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // What the child maps now, read from its own status, plus the allowance.
            uint64_t mappedKb = 0;
            if (FILE* status = std::fopen("/proc/self/status", "r")) {
                char line[256];
                while (std::fgets(line, sizeof line, status))
                    if (std::sscanf(line, "VmSize: %lu", &mappedKb) == 1) break;
                std::fclose(status);
            }
            const rlimit cap{mappedKb * 1024 + c.bytes, mappedKb * 1024 + c.bytes};
            if (mappedKb == 0 || setrlimit(RLIMIT_AS, &cap) != 0) _exit(3);
            if (c.count) {
                Result<std::shared_ptr<ByteSource>> file = OpenFileSource(path);
                const Result<uint32_t> members =
                    file ? BigListing::CountMembers(**file) : Result<uint32_t>(std::move(file).error());
                _exit(members.ok() && *members == kCount ? 0 : 1);
            }
            const Result<BigListing> listing = BigListing::Open(path);
            _exit(listing.ok() && listing->Count() == static_cast<int32_t>(kCount + 1) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST_F(BigListingTest, OverlappingMembersAreFound) {
    struct Case {
        std::vector<Row> rows;
        bool overlap;
    };
    // Members lie in a 1000-byte area behind the 16 + 12 * N header.
    const Case cases[] = {
        {{{0, 10, 100}, {1, 10, 110}}, false},                 // touching
        {{{0, 10, 100}, {1, 10, 109}}, true},                  // one byte shared
        {{{0, 500, 100}, {1, 10, 300}, {2, 5, 700}}, true},    // one inside another, not adjacent in the table
        {{{0, 10, 100}, {1, 0, 105}, {2, 0, 105}}, false},     // empty members share nothing
        {{{0, 40, 100}, {1, 40, 100}}, true},                  // the same bytes twice
        {{{0, 8, 0}, {1, 8, 200}}, false},                     // a member inside the header is no overlap
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        std::vector<uint8_t> bytes = BigHeader(cases[k].rows);
        bytes.resize(2000, 0);
        const Result<BigListing> listing = Probe(bytes);
        ASSERT_TRUE(listing.ok());
        const Status checked = listing->CheckNoOverlap();
        EXPECT_EQ(checked.ok(), !cases[k].overlap);
        if (!checked.ok()) {
            EXPECT_EQ(checked.error().code, ErrorCode::Refused);
            EXPECT_NE(checked.error().cause.find("possible zip bomb"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace tarnwick
