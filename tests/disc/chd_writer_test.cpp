// CHD CD images written from raw frames: read back through the CHD reader, checked and
// extracted by chdman, and set against the sample disc's CHD that chdman made.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "disc/chd_builder.h"
#include "disc/chd_ecc.h"
#include "disc/chd_image.h"
#include "disc/chd_map.h"
#include "disc/chd_writer.h"
#include "support/shell_quote.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using namespace tarnwick::testing;

// The sample disc's cue sheet: a data track, then audio after a pregap of 2 seconds.
const std::vector<ChdTrackLayout> kSampleTracks = {{1, TrackKind::Data, 3570, 0}, {2, TrackKind::Audio, 750, 150}};

ChdFrameReader ReaderOf(const std::vector<uint8_t>& bin) {
    return [&bin](uint64_t first, uint32_t count, uint8_t* out) -> Status {
        const uint64_t at = first * kRawSectorBytes, bytes = uint64_t{count} * kRawSectorBytes;
        if (at + bytes > bin.size()) return MakeError(ErrorCode::Usage, "read past the test's bin");
        std::memcpy(out, bin.data() + at, bytes);
        return {};
    };
}

bool FolderIsEmpty(const std::filesystem::path& folder) {
    return std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator();
}

// Every frame comes back through the reader: data tracks' user data and audio tracks' samples.
void ExpectReadsBack(const std::string& chd, const std::vector<ChdTrackLayout>& layout, const std::vector<uint8_t>& bin) {
    Result<std::unique_ptr<SectorSource>> source = OpenChdImage(chd);
    ASSERT_TRUE(source) << source.error().Message();
    const std::vector<DiscTrack>& tracks = (*source)->Tracks();
    ASSERT_EQ(tracks.size(), layout.size());
    uint64_t frame = 0;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const DiscTrack& track = tracks[i];
        EXPECT_EQ(track.number, layout[i].number);
        ASSERT_EQ(track.kind, layout[i].kind);
        ASSERT_EQ(track.sectorCount, layout[i].frames - layout[i].pregap);
        const uint8_t* expected = bin.data() + (frame + layout[i].pregap) * kRawSectorBytes;
        if (track.kind == TrackKind::Audio) {
            std::vector<uint8_t> audio(std::size_t{track.sectorCount} * kRawSectorBytes);
            ASSERT_TRUE((*source)->ReadAudioSectors(track, 0, track.sectorCount, audio.data()));
            EXPECT_EQ(std::memcmp(audio.data(), expected, audio.size()), 0) << "track " << track.number;
        } else {
            std::vector<uint8_t> data(std::size_t{track.sectorCount} * kDataSectorBytes);
            ASSERT_TRUE((*source)->ReadDataSectors(0, track.sectorCount, data.data()));
            for (uint32_t s = 0; s < track.sectorCount; ++s)
                ASSERT_EQ(std::memcmp(data.data() + std::size_t{s} * kDataSectorBytes,
                                      expected + std::size_t{s} * kRawSectorBytes + 16, kDataSectorBytes),
                          0)
                    << "track " << track.number << " sector " << s;
        }
        frame += layout[i].frames;
    }
}

// chdman checks the CHD's hashes and hunks, and its extraction gives the bin back.
void ExpectChdmanGivesBack(const TempDir& dir, const std::string& chd, const std::vector<uint8_t>& bin) {
    ASSERT_TRUE(Chdman("verify -i " + ShellQuote(chd)));
    const std::string cue = (dir.path() / "extracted.cue").string(), out = (dir.path() / "extracted.bin").string();
    ASSERT_TRUE(Chdman("extractcd -f -i " + ShellQuote(chd) + " -o " + ShellQuote(cue) + " -ob " + ShellQuote(out)));
    EXPECT_TRUE(ReadAll(out) == bin);
}

class ChdWriterSample : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string bin = DiscSamplePath("Sampler.bin");
        if (bin.empty()) return;
        dir_ = new TempDir();
        bin_ = new std::vector<uint8_t>(ReadAll(bin));
        chd_ = (dir_->path() / "Sampler.chd").string();
        written_ = WriteCdChd(chd_, kSampleTracks, ReaderOf(*bin_));
    }
    static void TearDownTestSuite() {
        delete bin_;
        delete dir_;
    }
    void SetUp() override {
        if (!bin_) GTEST_SKIP() << "the sample disc is not beside the project";
        ASSERT_TRUE(written_) << written_.error().Message();
    }

    static TempDir* dir_;
    static std::vector<uint8_t>* bin_;
    static std::string chd_;
    static Status written_;
};

TempDir* ChdWriterSample::dir_ = nullptr;
std::vector<uint8_t>* ChdWriterSample::bin_ = nullptr;
std::string ChdWriterSample::chd_;
Status ChdWriterSample::written_;

TEST_F(ChdWriterSample, ReadsBackThroughTheReader) { ExpectReadsBack(chd_, kSampleTracks, *bin_); }

TEST_F(ChdWriterSample, ChdmanVerifiesAndExtractsTheBin) {
    if (!HaveChdman()) GTEST_SKIP() << "chdman is not installed";
    ExpectChdmanGivesBack(*dir_, chd_, *bin_);
}

// The same data and track lines as chdman's CHD of the disc, so the same hashes; the size
// within 1% of it.
TEST_F(ChdWriterSample, MatchesChdmansHashesAndSize) {
    const std::vector<uint8_t> ours = ReadAll(chd_), theirs = ReadAll(DiscSamplePath("Sampler.chd"));
    ASSERT_GE(ours.size(), 124u);
    ASSERT_GE(theirs.size(), 124u);
    EXPECT_TRUE(std::equal(ours.begin() + 64, ours.begin() + 104, theirs.begin() + 64)) << "raw and overall SHA-1";
    EXPECT_TRUE(std::equal(ours.begin(), ours.begin() + 40, theirs.begin())) << "version, codecs, logical size";
    EXPECT_LE(ours.size(), theirs.size() + theirs.size() / 100) << "ours " << ours.size() << ", chdman's " << theirs.size();
}

// A data sector whose sync and parity are sound, numbered as sector `lba`.
void MakeMode1Sector(uint8_t* sector, uint32_t lba, uint8_t fill) {
    std::memset(sector, 0, kRawSectorBytes);
    const uint32_t at = lba + 150;
    const auto bcd = [](uint32_t v) { return static_cast<uint8_t>(v / 10 << 4 | v % 10); };
    sector[12] = bcd(at / 75 / 60);
    sector[13] = bcd(at / 75 % 60);
    sector[14] = bcd(at % 75);
    sector[15] = 1;
    for (uint32_t i = 0; i < kDataSectorBytes; ++i) sector[16 + i] = static_cast<uint8_t>(fill + i * 7 + (i >> 5));
    RestoreSectorSyncAndParity(sector);
}

// A small disc of what the sample lacks: zero frames, a sector whose parity is broken (kept
// whole, not left out), tracks not a multiple of 4 frames long, a data track's pregap and a
// hunk kept uncompressed.
TEST(ChdWriter, SmallDiscOfEveryKindOfFrameComesBack) {
    const std::vector<ChdTrackLayout> layout = {{1, TrackKind::Data, 21, 2}, {2, TrackKind::Audio, 21, 5}};
    std::vector<uint8_t> bin(42 * kRawSectorBytes);
    for (uint32_t f = 2; f < 21; ++f) MakeMode1Sector(bin.data() + f * kRawSectorBytes, f - 2, static_cast<uint8_t>(f % 3));
    bin[9 * kRawSectorBytes + 2100] ^= 0x40;  // in its P parity
    // Noise, which no codec makes smaller: the hunk it fills is stored as it is.
    uint32_t noise = 12345;
    for (std::size_t i = 26 * kRawSectorBytes; i < bin.size(); ++i) {
        noise = noise * 1103515245 + 12345;
        bin[i] = static_cast<uint8_t>(noise >> 23);
    }

    TempDir dir;
    const std::string chd = (dir.path() / "small.chd").string();
    const Status written = WriteCdChd(chd, layout, ReaderOf(bin));
    ASSERT_TRUE(written) << written.error().Message();
    ExpectReadsBack(chd, layout, bin);
    if (HaveChdman()) ExpectChdmanGivesBack(dir, chd, bin);
}

// Maps of every hunk kind come back through the reader's decoder: runs long and short, copies
// of the last copy's hunk and the next, hunks stored as they are, and a map of one kind only.
TEST(ChdWriter, CodedMapsDecodeToTheirHunks) {
    struct Case {
        const char* name;
        std::vector<ChdHunk> hunks;
    };
    uint64_t offset = 1000;
    const auto stored = [&offset](uint32_t index, ChdHunkStore store, uint8_t codec, uint32_t length) {
        ChdHunk hunk;
        hunk.source = index;
        hunk.store = store;
        hunk.codec = codec;
        hunk.length = length;
        hunk.offset = offset;
        hunk.crc = static_cast<uint16_t>(index * 40503u);
        hunk.checked = true;
        offset += length;
        return hunk;
    };
    const auto copy = [](uint32_t source) {
        ChdHunk hunk;
        hunk.source = source;
        return hunk;
    };
    Case mixed{"mixed", {}};
    for (uint32_t i = 0; i < 700; ++i) {
        if (i >= 300 && i < 320) mixed.hunks.push_back(copy(i % 3));
        else if (i >= 400 && i < 410) mixed.hunks.push_back(copy(i - 400));
        else if (i % 97 == 5) mixed.hunks.push_back(stored(i, ChdHunkStore::Plain, 0, 19584));
        else mixed.hunks.push_back(stored(i, ChdHunkStore::Codec, static_cast<uint8_t>(i < 600 ? 0 : i % 3), 100 + i % 5000));
    }
    offset = 300;
    Case one{"one hunk", {stored(0, ChdHunkStore::Codec, 2, 777)}};
    offset = 300;
    Case same{"all alike", {stored(0, ChdHunkStore::Codec, 0, 500)}};
    for (uint32_t i = 1; i < 600; ++i) same.hunks.push_back(copy(0));

    for (const Case& c : {mixed, one, same}) {
        const std::vector<uint8_t> coded = EncodeChdMap(c.hunks);
        ChdMapShape shape;
        shape.hunkCount = static_cast<uint32_t>(c.hunks.size());
        shape.hunkBytes = 19584;
        shape.fileSize = 1 << 30;
        shape.codecSlots = 7;
        Result<std::vector<ChdHunk>> decoded = DecodeChdMap(coded.data(), coded.size(), shape);
        ASSERT_TRUE(decoded) << c.name << ": " << decoded.error().Message();
        ASSERT_EQ(decoded->size(), c.hunks.size()) << c.name;
        for (std::size_t i = 0; i < c.hunks.size(); ++i) {
            const ChdHunk& want = c.hunks[c.hunks[i].source];
            const ChdHunk& got = (*decoded)[i];
            ASSERT_EQ(got.source, want.source) << c.name << " hunk " << i;
            EXPECT_EQ(got.store, want.store) << c.name << " hunk " << i;
            EXPECT_EQ(got.offset, want.offset) << c.name << " hunk " << i;
            EXPECT_EQ(got.length, want.length) << c.name << " hunk " << i;
            EXPECT_EQ(got.crc, want.crc) << c.name << " hunk " << i;
            if (want.store == ChdHunkStore::Codec) {
                EXPECT_EQ(got.codec, want.codec) << c.name << " hunk " << i;
            }
        }
    }
}

// A write that stops, fails to read or is asked the impossible leaves no file behind.
TEST(ChdWriter, StoppedFailedOrRefusedWritesLeaveNothing) {
    const std::vector<uint8_t> bin(600 * kRawSectorBytes, 0x5A);
    const std::vector<ChdTrackLayout> audio = {{1, TrackKind::Audio, 600, 0}};
    struct Case {
        const char* name;
        std::vector<ChdTrackLayout> tracks;
        ChdFrameReader read;
        ChdProgress progress;
        ErrorCode code;
    };
    const ChdFrameReader reader = ReaderOf(bin);
    const ChdFrameReader failing = [&reader](uint64_t first, uint32_t count, uint8_t* out) -> Status {
        if (first + count > 300) return MakeError(ErrorCode::CannotOpen, "the disc cannot be read at frame 300");
        return reader(first, count, out);
    };
    int calls = 0;
    uint64_t lastDone = 0;
    const ChdProgress stopAtSecond = [&](uint64_t done, uint64_t total) {
        EXPECT_EQ(total, 600u);
        EXPECT_GT(done, lastDone);
        lastDone = done;
        return ++calls < 2;
    };
    const Case cases[] = {
        {"stopped", audio, reader, stopAtSecond, ErrorCode::Refused},
        {"read error", audio, failing, {}, ErrorCode::CannotOpen},
        {"no tracks", {}, reader, {}, ErrorCode::Usage},
        {"all pregap", {{1, TrackKind::Audio, 10, 10}}, reader, {}, ErrorCode::Usage},
        {"empty track", {{1, TrackKind::Data, 0, 0}}, reader, {}, ErrorCode::Usage},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const Status s = WriteCdChd((dir.path() / "out.chd").string(), c.tracks, c.read, c.progress);
        ASSERT_FALSE(s) << c.name;
        EXPECT_EQ(s.error().code, c.code) << c.name << ": " << s.error().Message();
        EXPECT_TRUE(FolderIsEmpty(dir.path())) << c.name;
    }
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace tarnwick
