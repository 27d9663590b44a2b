// Packing disc images: made like an image (its sectors kept but for what changed), made
// fresh from a folder, read back by the disc reader; and bad input refused with nothing
// written.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>

#include "disc/disc_image.h"
#include "disc/image_file.h"
#include "disc/opera_builder.h"
#include "disc/operafs_write.h"
#include "disc/raw_sector.h"
#include "service/disc_pack.h"
#include "service/disc_unpack.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::OperaNode;
using testing::ReadAll;
using testing::TempDir;

// Makes repeatable contents that differ by seed and by block. i * 7 alone repeats after 256 bytes,
// so all 2048-byte blocks would be equal; i / 251 shifts the pattern. With seed 3, byte 0 is 93
// and byte 2048 is 101, so a block written to the wrong place shows up.
std::vector<uint8_t> Bytes(std::size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed * 31 + i * 7 + i / 251);
    return bytes;
}

// Makes the parent folders as needed and replaces a file already there; an empty vector gives an
// empty file.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every file of an image by its path, with its bytes; folders with none.
std::map<std::string, std::vector<uint8_t>> ReadTree(const std::string& path) {
    std::map<std::string, std::vector<uint8_t>> tree;
    Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(path);
    EXPECT_TRUE(image.ok()) << image.error().Message();
    // EXPECT only records the failure and goes on, so the function has to leave by itself before
    // the image is used.
    if (!image) return tree;
    std::vector<std::string> warnings;
    const Status walked = (*image)->Walk(
        "",
        [&](const std::vector<std::string>& folders, const DiscEntry& entry) -> Status {
            const std::string name = JoinImagePath(folders, entry.record.name);
            // Naming the entry creates it, so an empty folder also shows in the comparison. The
            // slash at the end tells a folder from an empty file of the same name.
            std::vector<uint8_t>& bytes = tree[name + (entry.IsFolder() ? "/" : "")];
            if (entry.IsFolder()) return {};
            Result<std::shared_ptr<ByteSource>> file = (*image)->OpenEntry(entry, name);
            if (!file) return std::move(file).error();
            bytes.resize(static_cast<std::size_t>((*file)->Size()));
            // Reads the entry in one call into a buffer already sized to it; an error returned
            // from here becomes the result of the walk and fails the check below.
            Result<std::size_t> got = (*file)->ReadAt(0, bytes.data(), bytes.size());
            if (!got) return std::move(got).error();
            return {};
        },
        warnings);
    EXPECT_TRUE(walked.ok()) << walked.error().Message();
    // A walk that succeeds but had something to warn about also fails the test.
    EXPECT_TRUE(warnings.empty());
    return tree;
}

// The 2048-byte sectors at which two images differ.
std::vector<uint32_t> DifferentSectors(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t sectorBytes) {
    // The sector size is the caller's choice: 2048 for an ISO, the raw size for a BIN. The numbers
    // returned count sectors of that size from the start of the file.
    std::vector<uint32_t> differ;
    for (std::size_t at = 0; at < std::max(a.size(), b.size()); at += sectorBytes) {
        // A sector that either image lacks, or holds only in part, counts as different. With
        // 2048-byte sectors, files of 4096 and 6144 bytes with the same start differ at sector 2.
        const bool same = at + sectorBytes <= a.size() && at + sectorBytes <= b.size() &&
                          std::equal(a.begin() + static_cast<std::ptrdiff_t>(at), a.begin() + static_cast<std::ptrdiff_t>(at + sectorBytes),
                                     b.begin() + static_cast<std::ptrdiff_t>(at));
        if (!same) differ.push_back(static_cast<uint32_t>(at / sectorBytes));
    }
    return differ;
}

// The sizes matter to the block counts expected below: 5000 bytes take 3 blocks of 2048 and 9000
// take 5. The name a/b holds a slash, which a host file name cannot, so it is unpacked as a_b. The
// file named signatures is there for the staleSignatures checks.
const std::vector<OperaNode> kTree{
    OperaNode::File("AppStartup", Bytes(1283, 1)),
    OperaNode::Folder("Art", {OperaNode::File("logo.cel", Bytes(5000, 2), "cel "), OperaNode::File("a/b", Bytes(10, 3))}),
    OperaNode::File("signatures", Bytes(300, 4)),
    OperaNode::Folder("Sound", {OperaNode::File("zap.aiff", Bytes(9000, 5), "aiff")}),
};

// Without an image to be like, the request is for a fresh disc. The last field, the label's name,
// is left empty.
DiscPackRequest Request(std::string folder, std::string output, std::optional<std::string> like = {},
                        std::vector<std::string> removed = {}) {
    return {std::move(folder), std::move(output), std::move(like), std::move(removed), {}};
}

struct Original {
    std::string image;  // .iso or .cue
    std::vector<uint8_t> bytes;  // of the .iso or the .bin
    testing::OperaImage built;
};

// The image as an ISO, or as a BIN (sectors with their EDC and parity, then an audio
// track after a pregap) with its cue sheet.
Original MakeOriginal(const TempDir& dir, bool raw) {
    Original original;
    original.built = testing::BuildOperaImage(kTree, {2, 20});
    if (!raw) {
        original.bytes = original.built.bytes;
        original.image = dir.Write("Game.iso", original.bytes);
        return original;
    }
    const std::size_t sectors = original.built.bytes.size() / kDataSectorBytes;
    original.bytes.resize(sectors * kRawSectorBytes);
    // Each 2048-byte block is wrapped into a raw sector that also carries its own sector number,
    // so block i of the image stays sector i of the BIN.
    for (std::size_t i = 0; i < sectors; ++i)
        MakeMode1Sector(static_cast<uint32_t>(i), original.built.bytes.data() + i * kDataSectorBytes,
                        original.bytes.data() + i * kRawSectorBytes);
    // The pregap is 150 zeroed sectors, two seconds at 75 sectors a second, and is stored in the
    // BIN itself.
    original.bytes.resize(original.bytes.size() + 150 * kRawSectorBytes, 0);
    const std::vector<uint8_t> audio = testing::AudioSectors(40, 9);
    original.bytes.insert(original.bytes.end(), audio.begin(), audio.end());
    dir.Write("Game.bin", original.bytes);
    // Cue times are minutes, seconds and frames, with 75 frames to a second and 4500 to a minute.
    // 1000 sectors give 00:13:25: 13 seconds are 975 sectors, and 25 remain.
    const auto msf = [](std::size_t frames) {
        char text[64];
        std::snprintf(text, sizeof text, "%02zu:%02zu:%02zu", frames / 4500, frames / 75 % 60, frames % 75);
        return std::string(text);
    };
    // INDEX 00 marks where the pregap starts and INDEX 01 where the audio starts, 150 sectors
    // later. Both count from the start of the BIN, as its first sector is time zero.
    const std::string cue = "FILE \"Game.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
                            "    INDEX 00 " + msf(sectors) + "\n    INDEX 01 " + msf(sectors + 150) + "\n";
    original.image = dir.Write("Game.cue", std::vector<uint8_t>(cue.begin(), cue.end()));
    return original;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value.
std::string Unpacked(const Original& original, const fs::path& folder) {
    Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(original.image);
    EXPECT_TRUE(image.ok());
    const UnpackReport report = UnpackDisc(**image, folder.string());
    // The streamed text is evaluated only when the check fails, so the error is read only when
    // there is one.
    EXPECT_FALSE(report.error) << report.error->Message();
    return folder.string();
}

TEST(DiscPack, LikeAnUntouchedUnpackGivesTheImageBackByteForByte) {
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "bin/cue" : "iso");
        TempDir dir;
        const Original original = MakeOriginal(dir, raw);
        const std::string folder = Unpacked(original, dir.path() / "unpacked");
        const std::string out = (dir.path() / (raw ? "New.cue" : "New.iso")).string();
        Result<DiscPackReport> report = PackDisc({folder, out, original.image, {}, {}});
        ASSERT_TRUE(report.ok()) << report.error().Message();
        // The folder holds all the files again, but their bytes equal the image's, so none counts
        // as replaced and the signatures are not called stale.
        EXPECT_TRUE(report->lines.empty());
        EXPECT_FALSE(report->staleSignatures);
        EXPECT_EQ(ReadAll(raw ? dir.path() / "New.bin" : fs::path(out)), original.bytes);
        if (raw) {
            // The BIN takes its name from the cue sheet that was asked for, and that name is the
            // one difference allowed between the two sheets.
            const std::vector<uint8_t> cue = ReadAll(original.image), made = ReadAll(out);
            EXPECT_EQ(std::string(made.begin(), made.end()),
                      std::regex_replace(std::string(cue.begin(), cue.end()), std::regex("Game.bin"), "New.bin"));
        }
    }
}

TEST(DiscPack, ReplacedAddedAndRemovedFilesReadBackAndLeaveTheRestAlone) {
    TempDir dir;
    const Original original = MakeOriginal(dir, false);
    const fs::path changes = dir.path() / "changes";
    // Same size: back in its own blocks. Grown: after the last block. New: in an old folder
    // (named as unpack names it, without case) and in a new one.
    const std::vector<uint8_t> sameSize = Bytes(5000, 20), grown = Bytes(9000, 21), added = Bytes(4100, 22);
    // On a file system that minds case, art and Art are two host folders. Both stand for the
    // image's Art, and LOGO.CEL for its logo.cel.
    WriteFile(changes / "art" / "LOGO.CEL", sameSize);
    WriteFile(changes / "Art" / "a_b", grown);
    WriteFile(changes / "Art" / "new.cel", added);
    WriteFile(changes / "Levels" / "one" / "map.bin", {1, 2, 3});
    const std::string out = (dir.path() / "New.iso").string();
    Result<DiscPackReport> report = PackDisc({changes.string(), out, original.image, {"/Sound/zap.aiff"}, {}});
    ASSERT_TRUE(report.ok()) << report.error().Message();
    // The removal comes first, then the files in byte order of their host paths, where capitals
    // sort before small letters: Art, Levels, art. That puts logo.cel last. The names shown are
    // the image's own, so a_b is reported as a/b. It grew from 1 block to 5 and starts at the
    // first block past the old end.
    EXPECT_EQ(report->lines, (std::vector<std::string>{"removed /Sound/zap.aiff",
                                                       "replaced /Art/a/b (grown: moved to block " +
                                                           std::to_string(original.bytes.size() / kDataSectorBytes) + ")",
                                                       "added /Art/new.cel", "added /Levels/one/map.bin",
                                                       "replaced /Art/logo.cel"}));
    EXPECT_TRUE(report->staleSignatures);

    // Starts from what the original reads back as and applies the same changes, so a file that was
    // not meant to change is compared too.
    std::map<std::string, std::vector<uint8_t>> expected = ReadTree(original.image);
    expected["Art/logo.cel"] = sameSize;
    expected["Art/a/b"] = grown;
    expected["Art/new.cel"] = added;
    expected["Levels/"] = {};
    expected["Levels/one/"] = {};
    expected["Levels/one/map.bin"] = {1, 2, 3};
    expected.erase("Sound/zap.aiff");
    EXPECT_EQ(ReadTree(out), expected);

    // Within the image's length, only the replaced file's blocks and the changed folders'
    // (both avatars of each) differ.
    const std::vector<uint8_t> made = ReadAll(out);
    // Cut to the old length, since the blocks appended after it are new and have nothing to be
    // compared with.
    const std::vector<uint8_t> head(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(original.bytes.size()));
    std::vector<uint32_t> allowed;
    // Adds the blocks of each copy of a file to the allowed list, using the file's record in the
    // original image. The record's last-avatar number is the index of its last copy, so 0 gives
    // one turn and 1 gives two; at most two are taken.
    const auto blocks = [&](const std::string& record, uint32_t count) {
        const std::size_t at = original.built.records.at(record);
        for (uint32_t k = 0; k < 2 && k <= original.bytes[at + testing::kRecordLastAvatar + 3]; ++k) {
            const std::size_t avatarAt = at + testing::kRecordAvatars + 4 * k;
            // Block numbers are stored with the high byte first, four bytes to an avatar.
            const uint32_t first = uint32_t{original.bytes[avatarAt]} << 24 | uint32_t{original.bytes[avatarAt + 1]} << 16 |
                                   uint32_t{original.bytes[avatarAt + 2]} << 8 | original.bytes[avatarAt + 3];
            for (uint32_t b = 0; b < count; ++b) allowed.push_back(first + b);
        }
    };
    // 5000 bytes fill two blocks and part of a third. The old blocks of a/b and of the removed
    // zap.aiff are not on the list, so their contents must stay as they were even though the
    // folders no longer point to them.
    blocks("Art/logo.cel", 3);
    for (const char* folder : {"", "Art", "Sound"})
        for (uint32_t block : original.built.folderBlocks.at(folder)) allowed.push_back(block);
    allowed.push_back(0);  // the label: the disc grew
    // Checked in one direction: a changed block has to be on the list, but a listed block may be
    // unchanged.
    for (uint32_t sector : DifferentSectors(original.bytes, head, kDataSectorBytes))
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), sector), allowed.end()) << "sector " << sector;
    // The label now counts the grown disc's blocks.
    Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(out);
    ASSERT_TRUE(image.ok());
    EXPECT_EQ((*image)->Label().blockCount, made.size() / kDataSectorBytes);
}

TEST(DiscPack, OneChangedFileChangesOnlyItsOwnSectorsInEveryForm) {
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "bin/cue" : "iso");
        TempDir dir;
        const Original original = MakeOriginal(dir, raw);
        // The same 9000 bytes in length as the original, so the file can go back into its own
        // blocks and its folder record need not change.
        WriteFile(dir.path() / "changes" / "Sound" / "zap.aiff", Bytes(9000, 40));
        const std::string out = (dir.path() / (raw ? "New.cue" : "New.iso")).string();
        Result<DiscPackReport> report = PackDisc({(dir.path() / "changes").string(), out, original.image, {}, {}});
        ASSERT_TRUE(report.ok()) << report.error().Message();
        const uint32_t sectorBytes = raw ? kRawSectorBytes : kDataSectorBytes;
        // The record is looked up in the built image and not in the file on disk, because the
        // offsets do not count the extra bytes of raw sectors.
        const std::size_t at = original.built.records.at("Sound/zap.aiff");
        // Reads just the low two bytes of the first avatar's block number, which is enough for an
        // image of fewer than 65536 blocks.
        const uint32_t first = uint32_t{original.built.bytes[at + testing::kRecordAvatars + 2]} << 8 |
                               original.built.bytes[at + testing::kRecordAvatars + 3];
        // All five sectors must differ, and no others: 9000 bytes take 5 blocks, and seeds 5 and
        // 40 differ at every byte, as 155 and 216 do at the first. In a BIN, the checksum and
        // parity that follow from the data lie in these same sectors.
        EXPECT_EQ(DifferentSectors(original.bytes, ReadAll(raw ? dir.path() / "New.bin" : fs::path(out)), sectorBytes),
                  (std::vector<uint32_t>{first, first + 1, first + 2, first + 3, first + 4}));
        EXPECT_EQ(ReadTree(out).at("Sound/zap.aiff"), Bytes(9000, 40));
    }
}

TEST(DiscPack, MadeSectorsAreTheSampleDiscsRawSectors) {
    // An empty path means that the sample is not there, and the test is skipped instead of
    // failing.
    const std::string iso = testing::SampleDiscPath("Sampler.iso"), bin = testing::SampleDiscPath("Sampler.bin");
    if (iso.empty() || bin.empty()) GTEST_SKIP() << "the sample disc is not beside the project";
    const std::vector<uint8_t> cooked = ReadAll(iso), raw = ReadAll(bin);
    std::vector<uint8_t> made(kRawSectorBytes);
    // Takes one sector in seven, spread over the whole disc. The number passed on goes into the
    // made sector, so it has to be the sector's real position.
    for (std::size_t sector = 0; sector < cooked.size() / kDataSectorBytes; sector += 7) {
        MakeMode1Sector(static_cast<uint32_t>(sector), cooked.data() + sector * kDataSectorBytes, made.data());
        ASSERT_TRUE(std::equal(made.begin(), made.end(), raw.begin() + static_cast<std::ptrdiff_t>(sector * kRawSectorBytes)))
            << "sector " << sector;
    }
}

TEST(DiscPack, AFreshDiscOfTheSampleTreeReadsBackAsTheSameTreeWithItsTrack) {
    const std::string cue = testing::SampleDiscPath("Sampler.cue");
    if (cue.empty()) GTEST_SKIP() << "the sample disc is not beside the project";
    TempDir dir;
    Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(cue);
    ASSERT_TRUE(image.ok());
    const fs::path folder = dir.path() / "Sampler";
    // The tree to pack comes from the sample itself, and the outputs go to a folder beside it,
    // because an output inside the packed folder is refused.
    ASSERT_FALSE(UnpackDisc(**image, folder.string()).error);
    fs::create_directories(dir.path() / "fresh");
    for (const char* name : {"Sampler.cue", "Sampler.iso"}) {
        const std::string out = (dir.path() / "fresh" / name).string();
        Result<DiscPackReport> report = PackDisc({folder.string(), out, {}, {}, {}});
        ASSERT_TRUE(report.ok()) << report.error().Message();
        const bool iso = std::string(name) == "Sampler.iso";
        std::map<std::string, std::vector<uint8_t>> expected = ReadTree(cue);
        // An ISO holds the data track alone, so the audio track is missing when it is read back
        // and is counted in tracksLeftOut instead of failing the pack.
        if (iso) expected.erase("Track 02");
        EXPECT_EQ(ReadTree(out), expected) << name;
        Result<std::shared_ptr<DiscImage>> made = DiscImage::Open(out);
        ASSERT_TRUE(made.ok());
        // No label name was asked for, so one was made in capitals; the folder and the output are
        // both called Sampler.
        EXPECT_EQ((*made)->Label().identifier, "SAMPLER");
        if (iso) {
            EXPECT_EQ(report->tracksLeftOut, 1);
            continue;
        }
        // The same layout as the sample's, but for the signature the ROM tag block ends with,
        // which nothing here can make.
        EXPECT_EQ(ReadAll(out), ReadAll(cue));
        const std::vector<uint8_t> bin = ReadAll(dir.path() / "fresh" / "Sampler.bin"), sample = ReadAll(testing::SampleDiscPath("Sampler.bin"));
        // Equal sizes have to be certain first: the loop below reads both files over the length of
        // one.
        ASSERT_EQ(bin.size(), sample.size());
        std::vector<std::size_t> differ;
        for (std::size_t at = 0; at < bin.size(); at += kRawSectorBytes)
            if (!std::equal(bin.begin() + static_cast<std::ptrdiff_t>(at), bin.begin() + static_cast<std::ptrdiff_t>(at + kRawSectorBytes),
                            sample.begin() + static_cast<std::ptrdiff_t>(at)))
                differ.push_back(at / kRawSectorBytes);
        // An exact match, so the sector of the ROM tags has to be the only one that differs.
        EXPECT_EQ(differ, std::vector<std::size_t>{kRomTagBlock});
    }
}

TEST(DiscPack, TheSampleIsoLikeItselfWithItsTrackAddedIsTheSampleBin) {
    const std::string iso = testing::SampleDiscPath("Sampler.iso"), chd = testing::SampleDiscPath("Sampler.chd");
    if (iso.empty() || chd.empty()) GTEST_SKIP() << "the sample disc is not beside the project";
    TempDir dir;
    // The tree is taken from the CHD because it also holds the audio track, which the ISO used as
    // the model lacks.
    Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(chd);
    ASSERT_TRUE(image.ok());
    const fs::path folder = dir.path() / "tree";
    ASSERT_FALSE(UnpackDisc(**image, folder.string()).error);
    // The ISO has no audio track: the unpacked WAV becomes one, after the same pregap.
    const std::string out = (dir.path() / "Sampler.cue").string();
    Result<DiscPackReport> report = PackDisc(Request(folder.string(), out, iso));
    ASSERT_TRUE(report.ok()) << report.error().Message();
    // The one line reported is the track: all files equal those of the ISO and count as unchanged.
    EXPECT_EQ(report->lines, std::vector<std::string>{"added Track 02"});
    EXPECT_EQ(ReadAll(dir.path() / "Sampler.bin"), ReadAll(testing::SampleDiscPath("Sampler.bin")));
    EXPECT_EQ(ReadAll(out), ReadAll(testing::SampleDiscPath("Sampler.cue")));
    // And from the CHD, the ISO's sectors.
    ASSERT_TRUE(PackDisc(Request(folder.string(), (dir.path() / "New.iso").string(), chd)).ok());
    // With the CHD as the model and an ISO as the output, the data sectors must come back exactly,
    // which checks the opposite direction.
    EXPECT_EQ(ReadAll(dir.path() / "New.iso"), ReadAll(iso));
}

TEST(DiscPack, AFreshDiscPointsItsRomTagsAtTheSystemFilesAndKeepsThemWhenOneGrows) {
    TempDir dir;
    const fs::path tree = dir.path() / "tree";
    WriteFile(tree / "System" / "Kernel" / "boot_code", Bytes(8192, 1));
    WriteFile(tree / "System" / "Kernel" / "os_code", Bytes(5000, 2));
    WriteFile(tree / "BannerScreen", Bytes(3000, 3));
    // A file with no tag of its own; the count of three tags below shows that it gets none.
    WriteFile(tree / "other", Bytes(10, 4));
    const std::string iso = (dir.path() / "fresh.iso").string();
    // The last field names the disc and is checked in the label below.
    Result<DiscPackReport> report = PackDisc({tree.string(), iso, {}, {}, "MINE"});
    ASSERT_TRUE(report.ok()) << report.error().Message();
    // Reads the tag table straight from the image's bytes and not through the disc reader, so what
    // is checked is the table as it was written.
    const auto tags = [](const std::string& path) {
        // type -> first block and size
        std::map<int, std::pair<uint32_t, uint32_t>> found;
        const std::vector<uint8_t> bytes = ReadAll(path);
        // The table starts at block 1 and has entries of 32 bytes, each starting with 0x0F; the
        // first entry without that byte ends it.
        for (std::size_t at = kDataSectorBytes; bytes[at] == 0x0F; at += 32) {
            const auto be = [&](std::size_t p) { return uint32_t{bytes[p]} << 24 | uint32_t{bytes[p + 1]} << 16 | uint32_t{bytes[p + 2]} << 8 | bytes[p + 3]; };
            // An entry counts its block from block 1, so one is added to get the image's own
            // number: a stored 9 means block 10. The size that follows is in bytes, not in blocks.
            found[bytes[at + 1]] = {be(at + 8) + 1, be(at + 12)};
        }
        return found;
    };
    // Gives 0 when the path is not in the image. The first avatar is used, which is the copy that
    // the tags are compared with.
    const auto firstBlock = [](const std::string& image, const std::string& path) {
        Result<std::shared_ptr<DiscImage>> opened = DiscImage::Open(image);
        Result<DiscEntry> entry = (*opened)->Find(path);
        return entry ? entry->record.avatars.front() : 0u;
    };
    auto found = tags(iso);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0x0D], std::make_pair(firstBlock(iso, "System/Kernel/boot_code"), 8192u));
    EXPECT_EQ(found[0x07], std::make_pair(firstBlock(iso, "System/Kernel/os_code"), 5000u));
    EXPECT_EQ(found[0x14], std::make_pair(firstBlock(iso, "BannerScreen"), 3000u));
    Result<std::shared_ptr<DiscImage>> made = DiscImage::Open(iso);
    EXPECT_EQ((*made)->Label().identifier, "MINE");

    // Written in small letters, yet it has to replace System/Kernel/os_code. Growing from 5000 to
    // 7000 bytes takes it from 3 blocks to 4, so it no longer fits where it was.
    WriteFile(dir.path() / "grow" / "system" / "kernel" / "os_code", Bytes(7000, 5));
    const std::string grown = (dir.path() / "grown.iso").string();
    report = PackDisc({(dir.path() / "grow").string(), grown, iso, {}, {}});
    ASSERT_TRUE(report.ok()) << report.error().Message();
    // Read again from the new image: the tag has to give both the new place and the new size.
    found = tags(grown);
    EXPECT_EQ(found[0x07], std::make_pair(firstBlock(grown, "System/Kernel/os_code"), 7000u));
    // The tag and the folder record could agree on the old block, so the move itself is checked as
    // well.
    EXPECT_GT(found[0x07].first, firstBlock(iso, "System/Kernel/os_code"));
    // Compared with the block in the first image, since a file that did not change must stay where
    // it was.
    EXPECT_EQ(found[0x0D], std::make_pair(firstBlock(iso, "System/Kernel/boot_code"), 8192u));
}

TEST(DiscPack, AChdIsWrittenThroughTheChdWriter) {
    TempDir dir;
    const Original original = MakeOriginal(dir, true);
    const std::string folder = Unpacked(original, dir.path() / "unpacked");
    // Keeps the size at 1283 bytes, so the disc's layout stays the same and only contents change.
    WriteFile(fs::path(folder) / "AppStartup", Bytes(1283, 50));
    const std::string chd = (dir.path() / "New.chd").string();
    Result<DiscPackReport> report = PackDisc({folder, chd, original.image, {}, {}});
    ASSERT_TRUE(report.ok()) << report.error().Message();
    std::map<std::string, std::vector<uint8_t>> expected = ReadTree(original.image);
    expected["AppStartup"] = Bytes(1283, 50);
    EXPECT_EQ(ReadTree(chd), expected);
    // The same sectors as the BIN written from the same changes.
    const std::string cue = (dir.path() / "Same.cue").string();
    ASSERT_TRUE(PackDisc({folder, cue, original.image, {}, {}}).ok());
    // Opened below the file system, as sectors, because equal trees alone would not show a
    // difference in blocks that belong to no file.
    Result<OpenedImage> fromChd = OpenDiscImage(chd), fromBin = OpenDiscImage(cue);
    ASSERT_TRUE(fromChd.ok() && fromBin.ok());
    ASSERT_EQ(fromChd->sectors->Tracks().size(), 2u);
    const DiscTrack data = fromBin->sectors->Tracks()[0];
    // The count is widened before it is multiplied, so the product is worked out in size_t and not
    // in 32 bits.
    std::vector<uint8_t> a(std::size_t{data.sectorCount} * kDataSectorBytes), b(a.size());
    // Both reads use the track length taken from the BIN, so a CHD that holds fewer data sectors
    // fails here.
    ASSERT_TRUE(fromChd->sectors->ReadDataSectors(0, data.sectorCount, a.data()).ok());
    ASSERT_TRUE(fromBin->sectors->ReadDataSectors(0, data.sectorCount, b.data()).ok());
    EXPECT_EQ(a, b);
}

TEST(DiscPack, BadInputIsRefusedAndNothingIsWritten) {
    TempDir dir;
    const Original original = MakeOriginal(dir, true);
    const fs::path good = dir.path() / "good";
    // The link in the first case points to this file, outside the tree. The target is a good one,
    // so the refusal is for the link itself.
    WriteFile(good / "file", {1});
    // make fills the empty tree and returns the request to try. says is a part of the expected
    // message; an empty one is found in any message, so those cases check only that the request is
    // refused.
    struct Case {
        const char* what;
        std::function<DiscPackRequest(const fs::path& tree)> make;  // the tree is made empty
        const char* says;
    };
    const std::string out = (dir.path() / "Out.iso").string();
    // The big files are set to their length without writing data. An 80-minute CD has 80 * 60 * 75
    // = 360000 sectors, or 737280000 bytes of data, which 740000000 exceeds; 5000000000 is above
    // the 4294967296 bytes of 4 GiB. In the case of the output's BIN the cue path is the one
    // requested, but it is the Game.bin beside it that would be overwritten.
    const std::vector<Case> cases{
        {"a link", [&](const fs::path& t) { fs::create_symlink(good / "file", t / "link"); return Request(t.string(), out); }, "links are never followed"},
        {"a FIFO", [&](const fs::path& t) { ::mkfifo((t / "pipe").c_str(), 0600); return Request(t.string(), out); }, "not a regular file"},
        {"a long name", [&](const fs::path& t) { WriteFile(t / std::string(33, 'n'), {1}); return Request(t.string(), out); }, "over 32 bytes"},
        {"a control byte", [&](const fs::path& t) { WriteFile(t / "a\x01", {1}); return Request(t.string(), out); }, "control bytes"},
        {"over 80 minutes", [&](const fs::path& t) { WriteFile(t / "huge", {}); fs::resize_file(t / "huge", 740'000'000); return Request(t.string(), out); }, "80-minute CD"},
        {"a file over 4 GiB", [&](const fs::path& t) { WriteFile(t / "huge", {}); fs::resize_file(t / "huge", 5'000'000'000); return Request(t.string(), out); }, "over 4 GiB"},
        {"a track of 22 kHz", [&](const fs::path& t) {
             // A complete WAV with one stereo 16-bit sample pair. Its rate bytes 22 56, low byte
             // first, are 0x5622 = 22050, so the rate is the only thing wrong with it as a track.
             std::vector<uint8_t> wav{'R','I','F','F',40,0,0,0,'W','A','V','E','f','m','t',' ',16,0,0,0,1,0,2,0,0x22,0x56,0,0,0x88,0x58,1,0,4,0,16,0,'d','a','t','a',4,0,0,0,0,0,0,0};
             WriteFile(t / "Track 02.wav", wav); return Request(t.string(), out); }, "44.1 kHz 16-bit stereo"},
        {"the output inside the folder", [&](const fs::path& t) { WriteFile(t / "f", {1}); return Request(t.string(), (t / "in.iso").string()); }, "inside the folder"},
        {"the output over the image", [&](const fs::path& t) { return Request(t.string(), original.image, original.image); }, ""},
        {"the output's BIN over the image's", [&](const fs::path& t) { return Request(t.string(), (dir.path() / "Game.cue").string(), (dir.path() / "Game.bin").string()); }, ""},
        {"a damaged image", [&](const fs::path& t) { return Request(t.string(), out, dir.Write("bad.iso", std::vector<uint8_t>(4096, 7))); }, "no 3DO disc label"},
        {"a file removed that is not there", [&](const fs::path& t) { return Request(t.string(), out, original.image, {"/nothing"}); }, "no /nothing in the image"},
    };
    // Read before the loop, because two of the cases aim their output at these files.
    const std::vector<uint8_t> bin = ReadAll(dir.path() / "Game.bin"), cue = ReadAll(original.image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path tree = dir.path() / "tree";
        // Starts each case from an empty tree, so that one case's bad file cannot be the cause of
        // the next refusal. Removing the link leaves its target alone.
        fs::remove_all(tree);
        fs::create_directories(tree);
        const DiscPackRequest request = c.make(tree);
        Result<DiscPackReport> report = PackDisc(request);
        ASSERT_FALSE(report.ok());
        EXPECT_NE(report.error().Message().find(c.says), std::string::npos) << report.error().Message();
        EXPECT_FALSE(fs::exists(out));
        // This is where the case with the output inside the folder would have written.
        EXPECT_FALSE(fs::exists(tree / "in.iso"));
        EXPECT_EQ(ReadAll(dir.path() / "Game.bin"), bin);
        EXPECT_EQ(ReadAll(original.image), cue);
    }
}

TEST(DiscPack, AFullDiskIsFoundBeforeAnythingIsWritten) {
    TempDir dir;
    const Original original = MakeOriginal(dir, false);
    WriteFile(dir.path() / "changes" / "AppStartup", Bytes(100, 1));
    const fs::path small = dir.path() / "small";
    fs::create_directories(small);
    // The lambda answers with a number that is checked outside it: 0 is a pass, 1 means that the
    // pack was not refused as expected, 2 that it was refused but left something behind.
    const int status = testing::InSmallFileSystem(small, 8 * 1024, [&] {
        Result<DiscPackReport> report =
            PackDisc({(dir.path() / "changes").string(), (small / "New.iso").string(), original.image, {}, {}});
        // The code has to be Refused: a write that ran out of room halfway would be another kind
        // of failure, and the point is that the space is checked beforehand.
        if (report || report.error().code != ErrorCode::Refused) return 1;
        return fs::is_empty(small) ? 0 : 2;
    });
    // Where such a file system cannot be mounted the test is skipped, as there is no full disk to
    // try.
    if (status == testing::kNoSmallFileSystem) GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace tarnwick
