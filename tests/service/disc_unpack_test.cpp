// Unpacking an image: the whole tree byte for byte, unsafe and doubled names written
// safely, audio tracks as WAV, and a hostile image writing nothing.

#include <gtest/gtest.h>

#include <filesystem>

#include "disc/opera_builder.h"
#include "service/disc_unpack.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::OperaNode;
using testing::ReadAll;
using testing::TempDir;

// Each test builds a small disc image in memory, writes it to a temporary folder, opens it as a
// DiscImage and hands it to UnpackDisc, then compares the folder on disk with what was built. File
// contents are a counting pattern that starts at a place set by the seed: seed 1 gives 31, 32, 33
// and seed 2 gives 62, 63, so files with swapped contents are noticed. The refusal tests assert
// that the image opens first, so the error they check comes from the unpacking itself.
std::vector<uint8_t> Bytes(std::size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed * 31 + i);
    return bytes;
}

// Every path below `root`, relative to it.
std::vector<std::string> Tree(const fs::path& root) {
    std::vector<std::string> paths;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        paths.push_back(fs::relative(entry.path(), root).string());
    // Directory iteration has no fixed order, so the paths are sorted by byte value: capitals come
    // before the underscore, and the underscore before small letters.
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(DiscUnpack, WritesTheTreeWithSafeNamesAndTracksAsWav) {
    // a/b holds a separator and turns into a_b, the name of the next file; .. would climb out of
    // the folder and becomes _..; the escape character becomes an underscore. The inner Dir
    // repeats a name in another folder and dir differs from Dir in case, so both keep their names.
    const std::vector<OperaNode> tree{
        OperaNode::File("a/b", Bytes(3, 1)),
        OperaNode::File("a_b", Bytes(4, 2)),
        OperaNode::File("..", Bytes(5, 3)),
        OperaNode::Folder("Dir", {OperaNode::File("big", Bytes(70000, 4)), OperaNode::File("esc\033", Bytes(1, 5)),
                                  OperaNode::Folder("Dir", {})}),
        OperaNode::File("dir", Bytes(6, 6)),
    };
    TempDir dir;
    const testing::OperaImage built = testing::BuildOperaImage(tree);
    std::vector<uint8_t> bin = testing::RawSectors(built.bytes);
    const std::vector<uint8_t> audio = testing::AudioSectors(4, 3);
    // The audio follows the data sectors in the same .bin and no cue sheet is written beside it,
    // so the second track has to be found from this file alone.
    bin.insert(bin.end(), audio.begin(), audio.end());
    Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(dir.Write("Game.bin", bin));
    ASSERT_TRUE(image.ok()) << image.error().Message();

    const UnpackReport report = UnpackDisc(**image, (dir.path() / "out").string());
    ASSERT_FALSE(report.error) << report.error->Message();
    // Six files from the tree and one WAV track make seven.
    EXPECT_EQ(report.files, 7);
    EXPECT_EQ(report.folders, 2);
    const fs::path out = dir.path() / "out";
    EXPECT_EQ(Tree(out), (std::vector<std::string>{"Dir", "Dir/Dir", "Dir/big", "Dir/esc_", "Track 02.wav", "_..",
                                                   "a_b", "a_b~2", "dir"}));
    // The contents show who got the plain name: a/b comes first and takes a_b, so the file really
    // called a_b gets the ~2.
    EXPECT_EQ(ReadAll(out / "a_b"), Bytes(3, 1));
    EXPECT_EQ(ReadAll(out / "a_b~2"), Bytes(4, 2));
    EXPECT_EQ(ReadAll(out / "Dir/big"), Bytes(70000, 4));
    EXPECT_EQ(ReadAll(out / "dir"), Bytes(6, 6));
    const std::vector<uint8_t> wav = ReadAll(out / "Track 02.wav");
    // The samples start after a 44-byte header. The size is asserted first because the comparison
    // below reads audio.size() bytes from there.
    ASSERT_EQ(wav.size(), 44 + audio.size());
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), wav.begin() + 44));
}

// An ISO's files are copied straight from the image file; an image cut short inside a file
// is refused before anything is written.
TEST(DiscUnpack, AnIsoIsCopiedWholeAndOneCutShortWritesNothing) {
    const testing::OperaImage built = testing::BuildOperaImage(
        {OperaNode::File("small", Bytes(5, 1)), OperaNode::Folder("F", {OperaNode::File("big", Bytes(70000, 2))})});
    TempDir dir;
    Result<std::shared_ptr<DiscImage>> whole = DiscImage::Open(dir.Write("w.iso", built.bytes));
    ASSERT_TRUE(whole.ok()) << whole.error().Message();
    Result<std::shared_ptr<ByteSource>> big = (*whole)->OpenFile("/F/big");
    // Without this check the test could pass by another way of copying and not cover the direct
    // one.
    ASSERT_TRUE(big.ok() && (*big)->Span()) << "the file is not copied from the image file";
    const UnpackReport report = UnpackDisc(**whole, (dir.path() / "whole").string());
    ASSERT_FALSE(report.error) << report.error->Message();
    EXPECT_EQ(ReadAll(dir.path() / "whole/small"), Bytes(5, 1));
    EXPECT_EQ(ReadAll(dir.path() / "whole/F/big"), Bytes(70000, 2));

    const std::size_t record = built.records.at("F/big");
    // The record keeps the file's first block as four bytes, highest first, and a block is 2048
    // bytes: 0, 0, 1, 2 would be block 258, at byte 528384.
    const std::size_t data = std::size_t{2048} * (built.bytes[record + testing::kRecordAvatars] << 24 |
                                                  built.bytes[record + testing::kRecordAvatars + 1] << 16 |
                                                  built.bytes[record + testing::kRecordAvatars + 2] << 8 |
                                                  built.bytes[record + testing::kRecordAvatars + 3]);
    // The cut falls 30000 bytes into a file of 70000, so its start is there and its end is not.
    // The check also keeps the iterator below inside the image.
    ASSERT_LT(data + 30000, built.bytes.size());
    const std::vector<uint8_t> cut(built.bytes.begin(), built.bytes.begin() + static_cast<std::ptrdiff_t>(data + 30000));
    Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(dir.Write("c.iso", cut));
    ASSERT_TRUE(image.ok()) << image.error().Message();
    const UnpackReport refused = UnpackDisc(**image, (dir.path() / "cut").string());
    ASSERT_TRUE(refused.error);
    EXPECT_NE(refused.error->Message().find("c.iso:/F/big"), std::string::npos) << refused.error->Message();
    // Even the output folder must be absent, so the refusal has to come before the first folder is
    // made.
    EXPECT_FALSE(fs::exists(dir.path() / "cut"));
}

TEST(DiscUnpack, AHostileImageWritesNothing) {
    struct Case {
        const char* what;
        void (*damage)(testing::OperaImage& built);
        const char* says;
    };
    static const Case kCases[] = {
        {"a file larger than its blocks",
         [](testing::OperaImage& b) { testing::PutBe32(b.bytes, b.records.at("F/liar") + testing::kRecordByteCount, 1 << 20); },
         "h.iso:/F/liar"},
        // Each copy of the image's bytes under another name is the image again on disk.
        {"two files sharing their bytes",
         [](testing::OperaImage& b) {
             // With the four block bytes of good copied over those of F/liar, both records point
             // at the same data while both sizes stay at 10.
             const std::size_t good = b.records.at("good"), liar = b.records.at("F/liar");
             std::copy_n(b.bytes.begin() + static_cast<std::ptrdiff_t>(good + testing::kRecordAvatars), 4,
                         b.bytes.begin() + static_cast<std::ptrdiff_t>(liar + testing::kRecordAvatars));
         },
         "/good and /F/liar share bytes of the image"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Image and temporary folder are made anew for each case, so the damage or output of one
        // can't reach the next.
        testing::OperaImage built = testing::BuildOperaImage(
            {OperaNode::File("good", Bytes(10, 1)), OperaNode::Folder("F", {OperaNode::File("liar", Bytes(10, 2))})});
        c.damage(built);
        TempDir dir;
        Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(dir.Write("h.iso", built.bytes));
        ASSERT_TRUE(image.ok());
        const UnpackReport report = UnpackDisc(**image, (dir.path() / "out").string());
        ASSERT_TRUE(report.error);
        EXPECT_NE(report.error->Message().find(c.says), std::string::npos) << report.error->Message();
        EXPECT_FALSE(fs::exists(dir.path() / "out"));
    }
}

TEST(DiscUnpack, ALinkStandingForAFolderIsRefusedAndNothingIsWrittenThrough) {
    TempDir dir;
    Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(
        dir.Write("l.iso", testing::BuildOperaImage({OperaNode::Folder("F", {OperaNode::File("x", Bytes(10, 1))})}).bytes));
    ASSERT_TRUE(image.ok());
    fs::create_directories(dir.path() / "out");
    fs::create_directories(dir.path() / "elsewhere");
    // The link sits where the image's folder F belongs. If it were followed, x would land in
    // elsewhere, which is why that folder must still be empty at the end.
    fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "out" / "F");
    const UnpackReport report = UnpackDisc(**image, (dir.path() / "out").string());
    ASSERT_TRUE(report.error);
    EXPECT_EQ(report.error->code, ErrorCode::Refused);
    EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
}

}  // namespace
}  // namespace tarnwick
