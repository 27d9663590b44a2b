// CHD CD images through the sector source: the sample disc against its ISO and BIN, images
// chdman makes from bins the test writes, and images built in memory with every hunk kind.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "disc/chd_builder.h"
#include "disc/chd_cd_codec.h"
#include "disc/chd_image.h"
#include "support/shell_quote.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::Chdman;
using testing::DiscSamplePath;
using testing::HaveChdman;
using testing::ReadAll;
using testing::ShellQuote;
using testing::TempDir;

// Gives null after recording a failure. The ASSERT macros cannot be used in a function that
// returns a value, so the test goes on and each caller must check the pointer before using it.
std::unique_ptr<SectorSource> Open(const std::string& path) {
    Result<std::unique_ptr<SectorSource>> source = OpenChdImage(path);
    if (!source) ADD_FAILURE() << source.error().Message();
    return source ? std::move(*source) : nullptr;
}

// Every data sector, read in runs that do not line up with hunks.
std::vector<uint8_t> AllData(SectorSource& source, uint32_t sectors) {
    std::vector<uint8_t> out(std::size_t{sectors} * kDataSectorBytes);
    // With 50 sectors the runs are 0 to 36 and 37 to 49. As 37 is no multiple of the hunk sizes
    // used here, a run can start and end inside a hunk.
    for (uint32_t first = 0; first < sectors; first += 37) {
        const uint32_t count = std::min(37u, sectors - first);
        const Status read = source.ReadDataSectors(first, count, out.data() + std::size_t{first} * kDataSectorBytes);
        if (!read) {
            ADD_FAILURE() << read.error().Message();
            // The sectors not reached stay zero in the result; the failure is already recorded by
            // then.
            break;
        }
    }
    return out;
}

std::vector<uint8_t> AllAudio(SectorSource& source, const DiscTrack& track) {
    std::vector<uint8_t> out(std::size_t{track.sectorCount} * kRawSectorBytes);
    // The first sector is counted from the start of the track, not of the disc, so 0 with the full
    // count reads the whole track in one call.
    const Status read = source.ReadAudioSectors(track, 0, track.sectorCount, out.data());
    if (!read) ADD_FAILURE() << read.error().Message();
    return out;
}

TEST(ChdImage, SampleDiscGivesTheSectorsOfItsIsoAndBin) {
    const std::string chd = DiscSamplePath("Sampler.chd"), iso = DiscSamplePath("Sampler.iso"),
                      bin = DiscSamplePath("Sampler.bin");
    if (chd.empty() || iso.empty() || bin.empty()) GTEST_SKIP() << "the sample disc is not beside the project";
    const std::vector<uint8_t> isoBytes = ReadAll(iso), binBytes = ReadAll(bin);
    std::unique_ptr<SectorSource> source = Open(chd);
    ASSERT_TRUE(source);
    const std::vector<DiscTrack>& tracks = source->Tracks();
    // An assertion rather than an expectation, since the lines below index both tracks.
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].number, 1);
    EXPECT_EQ(tracks[0].kind, TrackKind::Data);
    EXPECT_EQ(tracks[0].sectorCount, isoBytes.size() / kDataSectorBytes);
    EXPECT_EQ(tracks[1].number, 2);
    EXPECT_EQ(tracks[1].kind, TrackKind::Audio);
    // The cue sheet: audio from 00:49:45, after a pregap from 00:47:45, to the bin's end.
    const uint32_t audioStart = 49 * 75 + 45;
    // 49 seconds of 75 sectors plus 45 make sector 3720. The track's count begins there, so the
    // 150 pregap sectors before it must not be included.
    EXPECT_EQ(tracks[1].sectorCount, binBytes.size() / kRawSectorBytes - audioStart);

    const std::vector<uint8_t> data = AllData(*source, tracks[0].sectorCount);
    EXPECT_TRUE(data == isoBytes);
    // A raw BIN sector has 12 sync bytes and a 4-byte header before its 2048 data bytes, hence the
    // 16. This ties the data to the BIN as well as to the ISO.
    for (uint32_t s = 0; s < tracks[0].sectorCount; ++s)
        ASSERT_EQ(std::memcmp(data.data() + std::size_t{s} * kDataSectorBytes,
                              binBytes.data() + std::size_t{s} * kRawSectorBytes + 16, kDataSectorBytes),
                  0)
            << "sector " << s;
    const std::vector<uint8_t> audio = AllAudio(*source, tracks[1]);
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), binBytes.begin() + std::size_t{audioStart} * kRawSectorBytes));
}

TEST(ChdImage, ReadsPastATrackAreRefused) {
    const std::string chd = DiscSamplePath("Sampler.chd");
    if (chd.empty()) GTEST_SKIP() << "the sample disc is not beside the project";
    std::unique_ptr<SectorSource> source = Open(chd);
    ASSERT_TRUE(source);
    // Room for two raw sectors, so even a read that was wrongly allowed would stay inside the
    // buffer.
    std::vector<uint8_t> buffer(2 * kRawSectorBytes);
    const DiscTrack data = source->Tracks()[0], audio = source->Tracks()[1];
    // Starts on the last sector and asks for two: the first is inside the track and the second is
    // past it, so the whole read must be refused.
    EXPECT_EQ(source->ReadDataSectors(data.sectorCount - 1, 2, buffer.data()).error().code, ErrorCode::Usage);
    // A start equal to the sector count is already one past the last sector.
    EXPECT_EQ(source->ReadAudioSectors(audio, audio.sectorCount, 1, buffer.data()).error().code, ErrorCode::Usage);
    // The range is valid here; the refusal is for asking audio of a data track.
    EXPECT_EQ(source->ReadAudioSectors(data, 0, 1, buffer.data()).error().code, ErrorCode::Usage);
    // The last sector by itself is allowed, which fixes the limit exactly and shows that the
    // source still reads after refusing.
    EXPECT_TRUE(source->ReadDataSectors(data.sectorCount - 1, 1, buffer.data()));
}

// A disc of a Mode 1 data track and an audio track with a 10-frame pregap, as two bins
// and a cue sheet; chdman stores it with the codecs and hunk size each case names.
struct ChdmanCase {
    const char* name;
    const char* dataMode;  // MODE1/2048 or MODE1/2352
    // Added unquoted to the end of the chdman command, so it can hold several options or none.
    const char* options;
};

class ChdmanImages : public ::testing::TestWithParam<ChdmanCase> {};

// The pregap must agree with INDEX 01 00:00:10 in the cue sheet that WriteDisc writes. The 50 data
// sectors are no multiple of 4, so the CHD has padding between the tracks that the reader must
// skip.
constexpr uint32_t kDataSectors = 50, kPregap = 10, kAudioSectors = 90;

// Makes the data track either as bare 2048-byte sectors or as raw 2352-byte ones. The seed is
// fixed and advances only with the data bytes, so both forms carry the same data on every run.
std::vector<uint8_t> MakeDataBin(bool raw) {
    std::vector<uint8_t> bin;
    uint32_t seed = 12345;
    for (uint32_t s = 0; s < kDataSectors; ++s) {
        if (raw) {
            const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
            bin.insert(bin.end(), sync, sync + 12);
            // Disc addresses start at two seconds, which is 150 sectors: sector 0 is 00:02:00 and
            // sector 49 is 00:02:49.
            const uint32_t address = s + 150;
            // Binary-coded decimal puts each decimal digit in its own half byte, so 49 becomes
            // 0x49.
            auto bcd = [](uint32_t v) { return static_cast<uint8_t>(v / 10 << 4 | v % 10); };
            bin.insert(bin.end(), {bcd(address / 4500), bcd(address / 75 % 60), bcd(address % 75), 1});
        }
        for (uint32_t i = 0; i < kDataSectorBytes; ++i) {
            // Unsigned arithmetic wraps at 32 bits, which the generator relies on. Only the top 4
            // bits are used below.
            seed = seed * 1103515245 + 12345;
            // Half random: chdman 0.251 writes maps it cannot read itself when hunks do
            // not compress.
            bin.push_back(static_cast<uint8_t>((seed >> 28) + (i % 64) * 4 + s));
        }
        // The 288 bytes after the data stay zero instead of holding a computed checksum and
        // parity. The tests compare only the 2048 data bytes, so this does not show in them.
        if (raw) bin.resize(bin.size() + kRawSectorBytes - kDataSectorBytes - 16);
    }
    return bin;
}

std::vector<uint8_t> MakeAudioBin() {
    std::vector<uint8_t> bin;
    // One step is a stereo pair of 16-bit samples, 4 bytes: 100 sectors of 2352 bytes give 58800
    // steps. The pregap is part of the file.
    const uint32_t samples = (kPregap + kAudioSectors) * kRawSectorBytes / 4;
    for (uint32_t i = 0; i < samples; ++i)
        for (int channel = 0; channel < 2; ++channel) {
            const double t = i / 44100.0;
            // The peak is 12000 + 12 * 17 = 12204, well inside 16 bits. The two channels have
            // different tones, so swapped channels would be noticed.
            const auto value = static_cast<int16_t>(12000 * std::sin(2 * M_PI * (channel ? 440 : 330) * t) + (i % 13) * 17);
            // Low byte first, the order a BINARY file in a cue sheet has and the one the source
            // must give back.
            bin.push_back(static_cast<uint8_t>(value));
            bin.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
        }
    return bin;
}

// Writes the two bins and their cue sheet; the cue sheet's path.
std::string WriteDisc(const TempDir& dir, const std::string& dataMode, const std::vector<uint8_t>& data,
                      const std::vector<uint8_t>& audio) {
    dir.Write("data.bin", data);
    dir.Write("audio.bin", audio);
    // The names must match the two files written above, which lie beside the cue sheet. INDEX 00
    // and INDEX 01 mark the first 10 sectors of audio.bin as a pregap stored in the file.
    const std::string cue = "FILE \"data.bin\" BINARY\n  TRACK 01 " + dataMode +
                            "\n    INDEX 01 00:00:00\nFILE \"audio.bin\" BINARY\n  TRACK 02 AUDIO\n"
                            "    INDEX 00 00:00:00\n    INDEX 01 00:00:10\n";
    return dir.Write("disc.cue", std::vector<uint8_t>(cue.begin(), cue.end()));
}

TEST_P(ChdmanImages, DataAndAudioAgreeWithTheBins) {
    if (!HaveChdman()) GTEST_SKIP() << "chdman is not installed";
    const ChdmanCase& c = GetParam();
    const bool raw = std::strcmp(c.dataMode, "MODE1/2352") == 0;
    TempDir dir;
    const std::vector<uint8_t> data = MakeDataBin(raw), audio = MakeAudioBin();
    const std::string cue = WriteDisc(dir, c.dataMode, data, audio);
    const std::string chd = (dir.path() / "disc.chd").string();
    // The paths are quoted for the shell because Chdman passes its arguments on as they are.
    ASSERT_TRUE(Chdman("createcd -i " + ShellQuote(cue) + " -o " + ShellQuote(chd) + " " + c.options));

    std::unique_ptr<SectorSource> source = Open(chd);
    ASSERT_TRUE(source);
    const std::vector<DiscTrack>& tracks = source->Tracks();
    ASSERT_EQ(tracks.size(), 2u);
    ASSERT_EQ(tracks[0].sectorCount, kDataSectors);
    // The pregap is in the CHD's input but not in the track's count: 90 sectors, not 100.
    ASSERT_EQ(tracks[1].sectorCount, kAudioSectors);
    const std::vector<uint8_t> got = AllData(*source, kDataSectors);
    for (uint32_t s = 0; s < kDataSectors; ++s) {
        // Where the data of a sector lies in the bin: sector 2 is at 2 * 2352 + 16 = 4720 in a raw
        // bin and at 4096 in a cooked one.
        const uint8_t* want = data.data() + (raw ? std::size_t{s} * kRawSectorBytes + 16 : std::size_t{s} * kDataSectorBytes);
        ASSERT_EQ(std::memcmp(got.data() + std::size_t{s} * kDataSectorBytes, want, kDataSectorBytes), 0) << "sector " << s;
    }
    const std::vector<uint8_t> sound = AllAudio(*source, tracks[1]);
    // The source's audio starts after the pregap, so the first 10 * 2352 = 23520 bytes of the bin
    // are skipped.
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), audio.begin() + std::size_t{kPregap} * kRawSectorBytes));
}

// The cases cover the default codecs, single and paired ones, and no compression. The size 4896 is
// two frames of 2448 bytes, so hunk borders fall far more often.
INSTANTIATE_TEST_SUITE_P(, ChdmanImages,
                         ::testing::Values(ChdmanCase{"Defaults", "MODE1/2352", ""},
                                           ChdmanCase{"CookedData", "MODE1/2048", ""},
                                           ChdmanCase{"DeflateOnly", "MODE1/2352", "-c cdzl"},
                                           ChdmanCase{"LzmaOnly", "MODE1/2048", "-c cdlz"},
                                           ChdmanCase{"FlacAndDeflate", "MODE1/2352", "-c cdfl,cdzl"},
                                           ChdmanCase{"TwoFrameHunks", "MODE1/2352", "-hs 4896"},
                                           ChdmanCase{"Uncompressed", "MODE1/2352", "-c none"}),
                         [](const ::testing::TestParamInfo<ChdmanCase>& info) { return info.param.name; });

TEST(ChdImage, ParentChdIsRefused) {
    if (!HaveChdman()) GTEST_SKIP() << "chdman is not installed";
    TempDir dir;
    const std::string cue = WriteDisc(dir, "MODE1/2352", MakeDataBin(true), MakeAudioBin());
    const std::string parent = (dir.path() / "parent.chd").string(), child = (dir.path() / "child.chd").string();
    ASSERT_TRUE(Chdman("createcd -i " + ShellQuote(cue) + " -o " + ShellQuote(parent)));
    ASSERT_TRUE(Chdman("createcd -i " + ShellQuote(cue) + " -o " + ShellQuote(child) + " -op " + ShellQuote(parent)));
    // The parent must open by itself; otherwise the child's refusal could come from the disc
    // rather than from its need of a parent.
    ASSERT_TRUE(OpenChdImage(parent));
    Result<std::unique_ptr<SectorSource>> opened = OpenChdImage(child);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, ErrorCode::Unsupported);
    EXPECT_NE(opened.error().Message().find("needs a parent"), std::string::npos) << opened.error().Message();
}

// Five hunks of distinct frames, each kept its own way; the fourth repeats the first and
// is stored as a copy of it. Hunks of 64 KiB and more state their sector data's length in
// 3 bytes, not 2.
// Each also with the whole track read ahead first: whichever of the read and the read-ahead
// gets to a hunk first, the bytes read are the same.
TEST(ChdImage, EveryHunkKindReadsBack) {
    for (const bool readAhead : {false, true})
    for (const uint32_t framesPerHunk : {4u, 32u}) {
        testing::ChdBuild build;
        build.framesPerHunk = framesPerHunk;
        // One frame short of five whole hunks, 19 or 159 frames, so the last hunk is padded by
        // BuildChd and the track ends inside it.
        const uint32_t frames = 5 * framesPerHunk - 1;
        build.frames.resize(std::size_t{frames} * kCdFrameBytes);
        // Frame f begins with 241 * f modulo 256, so 0, 241, 226 and so on. These differ for up to
        // 256 frames, and a frame read from the wrong place is noticed.
        for (std::size_t i = 0; i < build.frames.size(); ++i) build.frames[i] = static_cast<uint8_t>(i * 7 + i / 2448);
        const std::size_t hunkBytes = std::size_t{framesPerHunk} * kCdFrameBytes;
        // Must come before the build. A copy stores no bytes of its own, so without equal frames
        // here hunk 3 would read back as hunk 0 and fail the comparison.
        std::copy_n(build.frames.begin(), hunkBytes, build.frames.begin() + 3 * hunkBytes);
        using Hunk = testing::ChdBuildHunk;
        build.hunks = {{.kind = Hunk::Zlib}, {.kind = Hunk::Zstd}, {.kind = Hunk::Plain},
                       {.kind = Hunk::Copy, .copyOf = 0}, {.kind = Hunk::Zstd}};
        // In a MODE1 track the 2048 data bytes stand at the start of the frame, so the comparison
        // below adds no 16-byte offset.
        build.trackLines = {testing::TrackLine(1, "MODE1", frames)};
        TempDir dir;
        std::unique_ptr<SectorSource> source = Open(dir.Write("kinds.chd", testing::BuildChd(build).bytes));
        ASSERT_TRUE(source);
        ASSERT_EQ(source->Tracks().size(), 1u);
        // Only asks for the hunks ahead of time; no result is checked here, as the reads below
        // must give the right bytes in either case.
        if (readAhead) source->ReadAheadData({{0, frames}});
        const std::vector<uint8_t> got = AllData(*source, frames);
        for (uint32_t f = 0; f < frames; ++f)
            ASSERT_EQ(std::memcmp(got.data() + std::size_t{f} * kDataSectorBytes,
                                  build.frames.data() + std::size_t{f} * kCdFrameBytes, kDataSectorBytes),
                      0)
                << framesPerHunk << " frames a hunk, frame " << f << (readAhead ? ", read ahead" : "");
    }
}

// The older track lines, without pregaps: a raw data track of 5 frames, padded to 8, then
// 3 frames of CD audio, which the CHD holds big-endian and the source gives little-endian.
TEST(ChdImage, OlderTrackLinesLayOutPaddedTracks) {
    testing::ChdBuild build;
    build.framesPerHunk = 4;
    // Five data frames, three of padding and three of audio. That is 11 frames in hunks of 4, so
    // the third hunk is itself one frame short.
    build.frames.resize(11 * kCdFrameBytes);
    for (std::size_t i = 0; i < build.frames.size(); ++i) build.frames[i] = static_cast<uint8_t>(i * 13 + i / 2448);
    build.trackLines = {"TRACK:1 TYPE:MODE1_RAW SUBTYPE:NONE FRAMES:5", "TRACK:2 TYPE:AUDIO SUBTYPE:NONE FRAMES:3"};
    build.olderTrackTag = true;
    TempDir dir;
    std::unique_ptr<SectorSource> source = Open(dir.Write("older.chd", testing::BuildChd(build).bytes));
    ASSERT_TRUE(source);
    const std::vector<DiscTrack>& tracks = source->Tracks();
    ASSERT_EQ(tracks.size(), 2u);
    // The count is the 5 frames the track line states, without the padding.
    EXPECT_EQ(tracks[0].sectorCount, 5u);
    ASSERT_EQ(tracks[1].sectorCount, 3u);
    const std::vector<uint8_t> data = AllData(*source, 5);
    // Checks the last data sector, the first frame of the second hunk. MODE1_RAW frames keep sync
    // and header, hence the 16 bytes skipped.
    EXPECT_EQ(std::memcmp(data.data() + 4 * kDataSectorBytes, build.frames.data() + 4 * kCdFrameBytes + 16, kDataSectorBytes), 0);
    const std::vector<uint8_t> audio = AllAudio(*source, tracks[1]);
    // Audio starts at frame 8, after the padding; a reader that ignored it would start at frame 5.
    // The i ^ 1 swaps the two bytes of each sample, so byte 0 is compared with 1 and byte 1 with
    // 0.
    for (uint32_t f = 0; f < 3; ++f)
        for (uint32_t i = 0; i < kRawSectorBytes; ++i)
            ASSERT_EQ(audio[f * kRawSectorBytes + i], build.frames[(8 + f) * kCdFrameBytes + (i ^ 1)]) << f << ":" << i;
}

}  // namespace
}  // namespace tarnwick
