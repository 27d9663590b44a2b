// Hostile CHD files: each is refused with a message that says what is wrong, at the open
// when the header, map or track list is at fault, at the read when a hunk is.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "disc/chd_builder.h"
#include "disc/chd_cd_codec.h"
#include "disc/chd_image.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::ChdBuild;
using testing::ChdBuildHunk;
using testing::ChdBuilt;

// Enough for four hunks of four frames, so one read of all of them reaches whichever hunk a case
// damages.
constexpr uint32_t kFrames = 16;

// The builder's function of this name is local to its own file, so the cases need one here. It
// overwrites in place and never grows the image.
void PutBE(std::vector<uint8_t>& bytes, std::size_t at, uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i, value >>= 8) bytes[at + i] = static_cast<uint8_t>(value);
}

// One way to spoil an image. changeBuild runs before the image is built, so the map's CRC covers
// the false values; changeBytes runs on the finished bytes, and no CRC is brought up to date after
// it. Either may be null.
struct HostileCase {
    const char* name;
    std::function<void(ChdBuild&)> changeBuild;
    std::function<void(std::vector<uint8_t>&, const ChdBuilt&)> changeBytes;
    // True when OpenChdImage itself must fail; false when the open must succeed and the read must
    // fail.
    bool refusedAtOpen;
    ErrorCode code;
    // A part of the expected message, not the whole of it.
    const char* words;
};

class HostileChd : public ::testing::TestWithParam<HostileCase> {};

// Four hunks of four frames, one data track.
ChdBuild FourHunks() {
    ChdBuild build;
    build.framesPerHunk = 4;
    build.frames.resize(std::size_t{kFrames} * kCdFrameBytes);
    // The pattern repeats every 251 bytes and a hunk has 9792, so the hunks begin with 0, 3, 6 and
    // 9 and no two are alike.
    for (std::size_t i = 0; i < build.frames.size(); ++i) build.frames[i] = static_cast<uint8_t>(i % 251);
    build.trackLines = {testing::TrackLine(1, "MODE1", kFrames)};
    return build;
}

// Builds the four-hunk image, spoils it as the case says, writes it to a temporary file and
// collects the one error expected, from the open or from the read. The checks at the end are
// shared by both ways.
TEST_P(HostileChd, IsRefusedClearly) {
    const HostileCase& c = GetParam();
    ChdBuild build = FourHunks();
    if (c.changeBuild) c.changeBuild(build);
    ChdBuilt built = testing::BuildChd(build);
    if (c.changeBytes) c.changeBytes(built.bytes, built);
    testing::TempDir dir;
    const std::string path = dir.Write("hostile.chd", built.bytes);

    Result<std::unique_ptr<SectorSource>> source = OpenChdImage(path);
    Error error;
    if (c.refusedAtOpen) {
        ASSERT_FALSE(source) << "opened";
        error = source.error();
    } else {
        ASSERT_TRUE(source) << source.error().Message();
        // The read spans every hunk, so a case need not say which sectors its damage touches.
        std::vector<uint8_t> out(std::size_t{kFrames} * kDataSectorBytes);
        Status read = (*source)->ReadDataSectors(0, kFrames, out.data());
        ASSERT_FALSE(read) << "read";
        error = read.error();
        // A damaged hunk read ahead is refused all the same when it is read.
        Result<std::unique_ptr<SectorSource>> again = OpenChdImage(path);
        // A second source is opened so that nothing the first one kept from its failed read can
        // affect this one.
        ASSERT_TRUE(again);
        (*again)->ReadAheadData({{0, kFrames}});
        const Status readAgain = (*again)->ReadDataSectors(0, kFrames, out.data());
        ASSERT_FALSE(readAgain) << "read after reading ahead";
        // Reading ahead must not change what is reported: the message has to be the same as that
        // of a plain read.
        EXPECT_EQ(readAgain.error().Message(), error.Message());
    }
    EXPECT_EQ(error.code, c.code) << error.Message();
    EXPECT_NE(error.Message().find(c.words), std::string::npos) << error.Message();
    // The message must also name the file, whichever step refused it.
    EXPECT_NE(error.Message().find("hostile.chd"), std::string::npos) << error.Message();
}

// Positions into the bytes follow BuildChd's layout. The map begins with 4 bytes of length, 6 of
// first offset and 2 of CRC, so mapOffset + 11 is the CRC's low byte, and a cut at mapOffset + 20
// leaves 4 bytes after the 16-byte map header. The map directly follows the hunk data, so
// mapOffset - 30 lies in hunk 3. A claimed length of 1 << 20 exceeds the 9792 bytes of a hunk and
// fails at the open, while 20 is plausible and fails only when hunk 1 is read.
const HostileCase kCases[] = {
    {"TruncatedHeader", nullptr, [](auto& b, auto&) { b.resize(100); }, true, ErrorCode::BadData, "cut short"},
    {"NotAChd", nullptr, [](auto& b, auto&) { b[1] = 'X'; }, true, ErrorCode::NotThisKind, "not a CHD"},
    {"Version4", nullptr, [](auto& b, auto&) { PutBE(b, 12, 4, 4); }, true, ErrorCode::Unsupported, "version 4"},
    {"NeedsParent", nullptr, [](auto& b, auto&) { b[110] = 0x42; }, true, ErrorCode::Unsupported, "needs a parent"},
    {"HugeHunks", nullptr, [](auto& b, auto&) { PutBE(b, 56, 2448 * 1000, 4); }, true, ErrorCode::BadData, "hunks of"},
    {"HugeLogicalSize", nullptr, [](auto& b, auto&) { PutBE(b, 32, uint64_t{1} << 40, 8); }, true,
     ErrorCode::TooLarge, "no CD's size"},
    {"NotCdFrames", nullptr, [](auto& b, auto&) { PutBE(b, 60, 512, 4); }, true, ErrorCode::Unsupported, "CD frames"},
    {"NotACdCodec", nullptr, [](auto& b, auto&) { std::copy_n("zlib", 4, b.begin() + 16); }, true,
     ErrorCode::Unsupported, "'zlib'"},
    {"MapOffsetOutside", nullptr, [](auto& b, auto&) { PutBE(b, 40, b.size() + 100, 8); }, true, ErrorCode::BadData,
     "past the file's end"},
    {"MapCutShort", nullptr, [](auto& b, const ChdBuilt& built) { b.resize(built.mapOffset + 20); }, true,
     ErrorCode::BadData, "runs past the file's end"},
    {"MapClaimsHugeLength", nullptr, [](auto& b, const ChdBuilt& built) { PutBE(b, built.mapOffset, 0xFFFFFFFF, 4); },
     true, ErrorCode::BadData, "claims"},
    {"MapCrcWrong", nullptr, [](auto& b, const ChdBuilt& built) { b[built.mapOffset + 11] ^= 1; }, true,
     ErrorCode::BadData, "CRC"},
    {"HunksPointOutside", [](ChdBuild& b) { b.firstOffset = uint64_t{1} << 40; }, nullptr, true, ErrorCode::BadData,
     "past the file's end"},
    {"HunkClaimsMoreThanAHunk", [](ChdBuild& b) { b.hunks = {{}, {.claimedLength = 1 << 20}}; }, nullptr, true,
     ErrorCode::BadData, "more than the hunk holds"},
    {"CopyLooksAhead", [](ChdBuild& b) { b.hunks = {{}, {.kind = ChdBuildHunk::Copy, .copyOf = 3}}; }, nullptr, true, ErrorCode::BadData,
     "not an earlier one"},
    {"MetadataLoops", nullptr, [](auto& b, const ChdBuilt& built) { PutBE(b, built.metadataOffset + 8, built.metadataOffset, 8); },
     true, ErrorCode::BadData, "loop"},
    {"NoTrackList", [](ChdBuild& b) { b.trackLines.clear(); }, nullptr, true, ErrorCode::Unsupported, "no CD track list"},
    {"TrackPastTheEnd", [](ChdBuild& b) { b.trackLines = {testing::TrackLine(1, "MODE1", 17)}; }, nullptr, true,
     ErrorCode::BadData, "runs past"},
    {"DamagedTrackLine", [](ChdBuild& b) { b.trackLines = {"TRACK:one TYPE:MODE1 FRAMES:16"}; }, nullptr, true,
     ErrorCode::BadData, "track 1 is damaged"},
    {"UnreadTrackType", [](ChdBuild& b) { b.trackLines = {testing::TrackLine(1, "MODE2_FORM2", 16)}; }, nullptr, true,
     ErrorCode::Unsupported, "MODE2_FORM2"},
    {"HunkCrcWrong", [](ChdBuild& b) { b.hunks = {{}, {}, {.kind = ChdBuildHunk::Zstd, .claimedCrc = 0x1234}}; }, nullptr,
     false, ErrorCode::BadData, "hunk 2: its CRC does not match"},
    {"HunkLengthLies", [](ChdBuild& b) { b.hunks = {{}, {.claimedLength = 20}}; }, nullptr, false,
     ErrorCode::BadData, "hunk 1: "},
    {"HunkBytesDamaged", nullptr, [](auto& b, const ChdBuilt& built) { b[built.mapOffset - 30] ^= 0xFF; }, false,
     ErrorCode::BadData, "hunk 3: "},
};

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(, HostileChd, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// Sectors loaded ahead of their read, a damaged hunk among them: the others read, and the
// read that reaches the damaged one refuses it.
TEST(ChdLoadAhead, ADamagedHunkAmongThemIsRefusedByItsReadOnly) {
    ChdBuild build = FourHunks();
    // Hunk 2 holds sectors 8 to 11. Its bytes are intact and only the CRC in the map is wrong, so
    // it decompresses well and fails at the comparison.
    build.hunks = {{}, {}, {.kind = ChdBuildHunk::Zstd, .claimedCrc = 0x1234}};
    testing::TempDir dir;
    Result<std::unique_ptr<SectorSource>> source = OpenChdImage(dir.Write("damaged.chd", testing::BuildChd(build).bytes));
    ASSERT_TRUE(source) << source.error().Message();
    (*source)->LoadDataSectors({0, kFrames});
    std::vector<uint8_t> out(std::size_t{8} * kDataSectorBytes);
    // Sectors 0 to 7 are hunks 0 and 1, which must read although the load that covered them also
    // met the damaged hunk.
    EXPECT_TRUE((*source)->ReadDataSectors(0, 8, out.data()));
    // Exactly the four sectors of hunk 2.
    const Status damaged = (*source)->ReadDataSectors(8, 4, out.data());
    ASSERT_FALSE(damaged);
    EXPECT_NE(damaged.error().Message().find("hunk 2: its CRC does not match"), std::string::npos)
        << damaged.error().Message();
}

}  // namespace
}  // namespace tarnwick
