// Disc images the tests build: the file system read through every sector form, avatars
// serving damaged folder blocks, and audio tracks shown as sound files.

#include <gtest/gtest.h>

#include <algorithm>

#include "audio/aiff.h"
#include "disc/disc_image.h"
#include "disc/entry_name.h"
#include "disc/image_file.h"
#include "disc/opera_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::AudioSectors;
using testing::BuildOperaImage;
using testing::OperaImage;
using testing::OperaLayout;
using testing::OperaNode;
using testing::TempDir;

// Builds small Opera file systems in memory, writes them out as ISO, raw BIN or cue sheet images,
// and reads them back through DiscImage. The builder also reports where its records and folder
// blocks lie, so a test can change one field of a good image and then check the refusal, or the
// other copy that is read instead. Listings give names and warnings, files come back as byte
// sources, and audio tracks appear beside the root's entries as AIFF files. Damage must be done
// before the image is written and opened, since it is made to the bytes in memory.
std::vector<uint8_t> Bytes(std::size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    // The shift makes sectors differ. 2048 * 7 is a multiple of 256, so without it byte i and byte
    // i + 2048 would be equal, and a read of the wrong sector would go unnoticed.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 11));
    return bytes;
}

// A tree with a file spanning several sectors, an empty file, and a folder chained over
// three blocks.
std::vector<OperaNode> SampleTree() {
    std::vector<OperaNode> many;
    // Seven files, so a layout of three entries to a block gives blocks of 3, 3 and 1. The sizes
    // run from 100 to 106 and the seeds differ too, so no two files can be mistaken for each
    // other.
    for (int i = 0; i < 7; ++i) many.push_back(OperaNode::File("f" + std::to_string(i), Bytes(100 + i, static_cast<uint8_t>(i))));
    return {OperaNode::File("Readme", Bytes(10, 1), "text"),
            OperaNode::Folder("Art", {OperaNode::File("Big.cel", Bytes(5000, 2), "cel "),
                                      OperaNode::File("Empty", {}),
                                      OperaNode::Folder("Deep", {OperaNode::File("x", Bytes(3, 3))})}),
            OperaNode::Folder("Many", many)};
}

std::vector<uint8_t> ReadSource(ByteSource& source, int64_t offset, std::size_t count) {
    std::vector<uint8_t> bytes(count);
    const Result<std::size_t> got = source.ReadAt(offset, bytes.data(), count);
    EXPECT_TRUE(got.ok()) << (got ? "" : got.error().Message());
    // Cut to what was really read, so a read past the end compares as a shorter vector. A failed
    // read gives an empty one, after the failure is recorded above.
    bytes.resize(got ? *got : 0);
    return bytes;
}

std::vector<uint8_t> ReadFile(DiscImage& image, const std::string& path) {
    Result<std::shared_ptr<ByteSource>> source = image.OpenFile(path);
    EXPECT_TRUE(source.ok()) << (source ? "" : source.error().Message());
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded and the
    // test goes on with no bytes. An expected empty file therefore still fails if it could not be
    // opened.
    if (!source) return {};
    return ReadSource(**source, 0, static_cast<std::size_t>((*source)->Size()));
}

std::vector<std::string> Names(const DiscListing& listing) {
    std::vector<std::string> names;
    // The names as the records hold them, in listing order, without the escapes or "~2" endings of
    // the shown names.
    for (const DiscEntry& entry : listing.entries) names.push_back(entry.record.name);
    return names;
}

// The same image in each form a test writes: an ISO, a raw BIN with an audio track after
// it, and a cue sheet naming a cooked data file and an audio file with a pregap.
struct Forms {
    TempDir dir;
    std::vector<uint8_t> audio = AudioSectors(30, 9);
    // In the order ISO, BIN, cue sheet. The audio test picks the last two by index, so the order
    // matters.
    std::vector<std::string> paths;

    explicit Forms(const OperaImage& image) {
        paths.push_back(dir.Write("Game.iso", image.bytes));
        // The same bytes as the ISO, with each 2048 of them wrapped into a raw sector of 2352, so
        // that audio sectors of that size can follow in one file.
        std::vector<uint8_t> bin = testing::RawSectors(image.bytes);
        bin.insert(bin.end(), audio.begin(), audio.end());
        paths.push_back(dir.Write("Game.bin", bin));
        dir.Write("data.img", image.bytes);
        // Two seconds of pregap before the audio: in the file, not in the track.
        std::vector<uint8_t> withGap(150 * 2352, 0);
        // The samples start at byte 150 * 2352 = 352,800, which is where the sheet's INDEX 01
        // 00:02:00 points.
        withGap.insert(withGap.end(), audio.begin(), audio.end());
        dir.Write("audio.raw", withGap);
        const std::string cue = "FILE \"data.img\" BINARY\r\n  TRACK 01 MODE1/2048\r\n    INDEX 01 00:00:00\r\n"
                                "FILE \"audio.raw\" BINARY\r\n  TRACK 02 AUDIO\r\n    INDEX 00 00:00:00\r\n"
                                "    INDEX 01 00:02:00\r\n";
        paths.push_back(dir.Write("Game.cue", std::vector<uint8_t>(cue.begin(), cue.end())));
    }
};

TEST(DiscImage, EveryFormListsAndReadsTheSameTree) {
    const std::vector<OperaNode> tree = SampleTree();
    Forms forms(BuildOperaImage(tree, {1, 3}));
    for (const std::string& path : forms.paths) {
        SCOPED_TRACE(path);
        Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(path);
        ASSERT_TRUE(image.ok()) << image.error().Message();
        DiscImage& disc = **image;
        EXPECT_EQ(disc.Label().identifier, "TESTDISC");
        Result<DiscListing> root = disc.List("/");
        ASSERT_TRUE(root.ok()) << root.error().Message();
        std::vector<std::string> expected{"Readme", "Art", "Many"};
        // An ISO has room for the data track only. The other two forms list their audio track
        // after the root's own entries.
        if (!path.ends_with(".iso")) expected.push_back("Track 02");
        EXPECT_EQ(Names(*root), expected);
        // Names without case, with or without the leading slash.
        Result<DiscListing> art = disc.List("art");
        ASSERT_TRUE(art.ok());
        EXPECT_EQ(Names(*art), (std::vector<std::string>{"Big.cel", "Empty", "Deep"}));
        Result<DiscListing> many = disc.List("/MANY/");
        ASSERT_TRUE(many.ok());
        EXPECT_EQ(many->entries.size(), 7u);
        EXPECT_EQ(ReadFile(disc, "/art/big.CEL"), tree[1].children[0].data);
        EXPECT_EQ(ReadFile(disc, "Art/Empty"), std::vector<uint8_t>{});
        EXPECT_EQ(ReadFile(disc, "Art/Deep/x"), tree[1].children[2].children[0].data);
        EXPECT_EQ(ReadFile(disc, "Many/f6"), tree[2].children[6].data);
        // A read across a sector boundary at an odd offset, and one past the end.
        Result<std::shared_ptr<ByteSource>> big = disc.OpenFile("Art/Big.cel");
        ASSERT_TRUE(big.ok());
        const std::vector<uint8_t>& data = tree[1].children[0].data;
        // Byte 2047 is the last of the file's first 2048, and the next two come from the following
        // sector.
        EXPECT_EQ(ReadSource(**big, 2047, 3), std::vector<uint8_t>(data.begin() + 2047, data.begin() + 2050));
        // Only 10 of the 100 bytes asked for exist, as the file is 5000 long. The read succeeds
        // with those 10 and is no error.
        EXPECT_EQ(ReadSource(**big, 4990, 100), std::vector<uint8_t>(data.begin() + 4990, data.end()));
        EXPECT_EQ((*big)->Name(), path + ":/Art/Big.cel");
    }
}

TEST(DiscImage, AudioTracksReadAsAiffFilesOfTheirSamples) {
    Forms forms(BuildOperaImage(SampleTree()));
    // Leaves out the ISO, which has no audio track.
    for (const std::string& path : {forms.paths[1], forms.paths[2]}) {
        SCOPED_TRACE(path);
        Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(path);
        ASSERT_TRUE(image.ok()) << image.error().Message();
        ASSERT_EQ((*image)->Tracks().size(), 2u);
        // The cue sheet's audio file holds 180 sectors. The count is 30 there as well because the
        // 150 before INDEX 01 are left out.
        EXPECT_EQ((*image)->Tracks()[1].sectorCount, 30u);
        const std::vector<uint8_t> file = ReadFile(**image, "/track 02");
        Result<Sound> sound = ReadAiff(file.data(), file.size());
        ASSERT_TRUE(sound.ok()) << sound.error().Message();
        EXPECT_EQ(sound->format.rate, 44100);
        EXPECT_EQ(sound->format.channels, 2);
        // Two bytes make a sample of one channel: 30 * 2352 / 2 = 35,280 samples.
        ASSERT_EQ(sound->samples.size(), forms.audio.size() / 2);
        // The step is odd, so the samples checked fall on both channels in turn. The disc's bytes
        // are joined low byte first, while AIFF stores the high byte first, so a missing byte swap
        // shows here.
        for (std::size_t i = 0; i < sound->samples.size(); i += 997)
            EXPECT_EQ(static_cast<uint16_t>(sound->samples[i]), forms.audio[2 * i] | forms.audio[2 * i + 1] << 8) << i;
        // A read starting inside a sample still gives the file's bytes.
        Result<std::shared_ptr<ByteSource>> track = (*image)->OpenFile("Track 02");
        ASSERT_TRUE(track.ok());
        EXPECT_EQ(ReadSource(**track, 1001, 7), std::vector<uint8_t>(file.begin() + 1001, file.begin() + 1008));
    }
}

TEST(DiscImage, ADamagedFolderBlockIsReadFromAnotherAvatarAndTheWarningSaysWhich) {
    OperaImage built = BuildOperaImage(SampleTree(), {2, 3});
    // The second block of "Many"'s first copy: its header's offsets made impossible.
    const uint32_t block = built.folderBlocks.at("Many")[0] + 1;
    // 4000 lies beyond the 2048 bytes of the block, so this copy cannot be used. The copy's other
    // blocks stay good, and only block 1 has to come from elsewhere.
    testing::PutBe32(built.bytes, std::size_t{block} * 2048 + 16, 4000);
    TempDir dir;
    Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(dir.Write("a.iso", built.bytes));
    ASSERT_TRUE(image.ok());
    Result<DiscListing> many = (*image)->List("Many");
    ASSERT_TRUE(many.ok()) << many.error().Message();
    EXPECT_EQ(many->entries.size(), 7u);
    // One block was replaced, so there is one warning. The folder is still complete, with its
    // seven entries.
    ASSERT_EQ(many->warnings.size(), 1u);
    EXPECT_NE(many->warnings[0].find("block 1 read from avatar 1"), std::string::npos) << many->warnings[0];

    // With both copies damaged the folder is refused, and says why.
    testing::PutBe32(built.bytes, std::size_t{built.folderBlocks.at("Many")[1] + 1} * 2048 + 16, 4000);
    // The bytes still carry the damage to the first copy, so block 1 is now bad in both.
    image = DiscImage::Open(dir.Write("b.iso", built.bytes));
    ASSERT_TRUE(image.ok());
    many = (*image)->List("Many");
    ASSERT_FALSE(many.ok());
    EXPECT_NE(many.error().Message().find("block 1 cannot be read from any of its 2 avatars"), std::string::npos)
        << many.error().Message();
}

TEST(DiscImage, NamesThatAreNoFileNamesAreShownEscapedAndUnpackedSafely) {
    // Fills the name field to its last byte and leaves no room for a terminating zero. The name
    // must come back whole, with the record marked as unterminated.
    const std::string unterminated(32, 'n');
    std::vector<OperaNode> tree{OperaNode::File("a/b", {1}), OperaNode::File("..", {2}), OperaNode::File("esc\033[2J", {3}),
                                OperaNode::File(unterminated, {4})};
    TempDir dir;
    Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(dir.Write("a.iso", BuildOperaImage(tree).bytes));
    ASSERT_TRUE(image.ok());
    Result<DiscListing> root = (*image)->List("");
    ASSERT_TRUE(root.ok());
    ASSERT_EQ(root->entries.size(), 4u);
    // Two forms of one name: the shown form keeps it recognisable by writing the byte in octal,
    // 057 for the slash, while the safe form puts "_" in its place so that it can name a file.
    EXPECT_EQ(ShownEntryName(root->entries[0].record.name), "a\\057b");
    EXPECT_EQ(SafeEntryName(root->entries[0].record.name), "a_b");
    // The dots are kept and "_" is put before them, so unpacking makes an ordinary file and does
    // not step to the parent folder.
    EXPECT_EQ(SafeEntryName(root->entries[1].record.name), "_..");
    EXPECT_EQ(ShownEntryName(root->entries[2].record.name), "esc\\033[2J");
    EXPECT_EQ(SafeEntryName(root->entries[2].record.name), "esc_[2J");
    EXPECT_TRUE(root->entries[3].record.unterminated);
    EXPECT_EQ(root->entries[3].record.name, unterminated);
    // ".." as a path component is refused, never followed upwards.
    EXPECT_EQ((*image)->OpenFile("Art/../Readme").error().code, ErrorCode::Usage);
}

TEST(DiscImage, EveryEntryIsFoundAgainByTheNameItIsShownUnder) {
    // Names a path cannot hold as they are, Shift-JIS bytes, case twins, a second folder of
    // one name, and a file named as the audio track after it.
    const std::vector<std::string> names = {"a/b", ".", "..", "", "esc\033[31mRED", "\x82\xa0\x82\xa2", "back\\slash",
                                            "art", "Track 02"};
    std::vector<OperaNode> tree;
    for (std::size_t i = 0; i < names.size(); ++i) tree.push_back(OperaNode::File(names[i], Bytes(10 + i, static_cast<uint8_t>(i))));
    tree.push_back(OperaNode::Folder("ART", {OperaNode::File("one", Bytes(3, 40))}));
    tree.push_back(OperaNode::Folder("ART", {OperaNode::File("two", Bytes(4, 41))}));
    const OperaImage built = BuildOperaImage(tree);
    std::vector<uint8_t> bin = testing::RawSectors(built.bytes);
    const std::vector<uint8_t> audio = AudioSectors(3, 5);
    bin.insert(bin.end(), audio.begin(), audio.end());
    TempDir dir;
    Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(dir.Write("n.bin", bin));
    ASSERT_TRUE(image.ok()) << image.error().Message();
    Result<DiscListing> root = (*image)->List("/");
    ASSERT_TRUE(root.ok());
    const std::vector<std::string> shown = ShownNames(root->entries);
    // Nine files, two folders and the audio track.
    ASSERT_EQ(shown.size(), names.size() + 3);
    EXPECT_EQ(shown[1], "\\056");
    EXPECT_EQ(shown[3], "\\000");
    // Index 10 is the second "ART" folder. The file "art" at index 7 differs in case and does not
    // count as a twin, or the number would be higher.
    EXPECT_EQ(shown[names.size() + 1], "ART~2");
    // The audio track is listed last, so it is the one to give way to the file that already has
    // its name.
    EXPECT_EQ(shown.back(), "Track 02~2");
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i]);
        Result<DiscEntry> found = (*image)->Find("/" + shown[i]);
        ASSERT_TRUE(found.ok()) << found.error().Message();
        EXPECT_EQ(found->record.name, root->entries[i].record.name);
        // Twins have the same record name, so the name alone would not show that the wrong one was
        // found. The id and the audio track number settle it.
        EXPECT_EQ(found->record.id, root->entries[i].record.id);
        EXPECT_EQ(found->audioTrack, root->entries[i].audioTrack);
        // Only the first nine are files made by the loop above, with size and seed taken from
        // their index.
        if (i < names.size()) {
            EXPECT_EQ(ReadFile(**image, shown[i]), Bytes(10 + i, static_cast<uint8_t>(i)));
        }
    }
    // The twin folders each by their own name; a name with more path after it is a
    // folder's, found without case past the file "art".
    EXPECT_EQ(ReadFile(**image, "ART~2/two"), Bytes(4, 41));
    EXPECT_EQ(ReadFile(**image, "art/one"), Bytes(3, 40));
    // Index 4 of the names, hence 14 bytes from seed 4. Case is ignored in the letters around the
    // escape as well.
    EXPECT_EQ(ReadFile(**image, "ESC\\033[31mred"), Bytes(14, 4));
}

// One field of a valid image changed, and what must refuse it.
struct Hostile {
    const char* what;
    // A plain function pointer, so the lambdas in the table can capture nothing and work only on
    // the image they are given.
    void (*damage)(OperaImage& image);
    // Names the call that must fail. If the image is already refused on opening, that error is
    // checked against the message instead.
    enum { ListFolder, OpenTheFile, Walk } fails;  // when the image opens at all
    // Not used by Walk, which starts from the root.
    const char* path;  // the folder listed or the file opened
    const char* message;
};

// The field is an offset within the record, and the builder's map turns the record's path into its
// place in the image.
void Put(OperaImage& image, const std::string& record, std::size_t field, uint32_t value) {
    testing::PutBe32(image.bytes, image.records.at(record) + field, value);
}

// Some damage shows only in a certain call. "Art/Deep" pointing back at "Art" leaves the listing
// of "Art" sound, so it takes a walk down to meet it. The loop sets the link of block 1 of "Many"
// to 0, giving 0, 1, 0 and so on. A last avatar is an index, one less than the count: 7 is within
// the eight that are read but runs out of the block, 8 means nine avatars, and 0xFFFFFFFF plus one
// would wrap to 0 in 32 bits.
const Hostile kHostile[] = {
    {"a folder whose avatar is its parent", [](OperaImage& im) { Put(im, "Art/Deep", testing::kRecordAvatars, im.folderBlocks.at("Art")[0]); },
     Hostile::Walk, "", "points at the folder itself or a folder above it"},
    {"a folder whose avatar is the root", [](OperaImage& im) { Put(im, "Art", testing::kRecordAvatars, im.folderBlocks.at("")[0]); },
     Hostile::ListFolder, "Art", "points at the folder itself or a folder above it"},
    {"two folders sharing their blocks", [](OperaImage& im) { Put(im, "Many", testing::kRecordAvatars, im.folderBlocks.at("Art")[0]); },
     Hostile::Walk, "", "shares its blocks with another folder"},
    {"a file past the end", [](OperaImage& im) { Put(im, "Readme", testing::kRecordAvatars, 0x00FFFFFF); },
     Hostile::OpenTheFile, "Readme", "past the end of the image"},
    {"a file that says more bytes than its blocks", [](OperaImage& im) { Put(im, "Readme", testing::kRecordByteCount, 4097); },
     Hostile::OpenTheFile, "Readme", "says 4097 bytes"},
    {"a file of block size 0", [](OperaImage& im) { Put(im, "Readme", testing::kRecordBlockSize, 0); },
     Hostile::OpenTheFile, "Readme", "block size of 0"},
    {"a folder of block size 0", [](OperaImage& im) { Put(im, "Art", testing::kRecordBlockSize, 0); },
     Hostile::ListFolder, "Art", "block size of 0"},
    {"a folder of blocks smaller than their header", [](OperaImage& im) { Put(im, "Art", testing::kRecordBlockSize, 3); },
     Hostile::ListFolder, "Art", "cannot hold a folder block"},
    {"a folder of 128 KiB blocks", [](OperaImage& im) { Put(im, "Art", testing::kRecordBlockSize, 128 * 1024); },
     Hostile::ListFolder, "Art", "block size of 131072"},
    {"a folder claiming a million blocks", [](OperaImage& im) { Put(im, "Art", testing::kRecordBlockCount, 1'000'000); },
     Hostile::ListFolder, "Art", "claims 1000000 blocks"},
    {"a folder past the end", [](OperaImage& im) { Put(im, "Art", testing::kRecordAvatars, 0x00FFFFFF); },
     Hostile::ListFolder, "Art", "past the end of the image"},
    {"a folder chained in a loop", [](OperaImage& im) { testing::PutBe32(im.bytes, (im.folderBlocks.at("Many")[0] + 1) * 2048, 0); },
     Hostile::ListFolder, "Many", "chained in a loop"},
    {"an avatar list longer than the block", [](OperaImage& im) { Put(im, "Art", testing::kRecordLastAvatar, 0xFFFFFFFF); },
     Hostile::ListFolder, "", "avatars; at most 8 are read"},
    {"a disc label of block size 0", [](OperaImage& im) { testing::PutBe32(im.bytes, 0x4C, 0); },
     Hostile::ListFolder, "", "block size of 0"},
    {"an avatar list running past the block", [](OperaImage& im) { Put(im, "Many", testing::kRecordLastAvatar, 7); },
     Hostile::ListFolder, "", "avatar list runs past"},
    {"a root with nine avatars", [](OperaImage& im) { testing::PutBe32(im.bytes, 0x60, 8); },
     Hostile::ListFolder, "", "room for 8"},
};

TEST(DiscImage, HostileImagesAreRefusedClearly) {
    for (const Hostile& row : kHostile) {
        SCOPED_TRACE(row.what);
        // Built anew for each row, so that one row's damage cannot cause the next row's refusal.
        OperaImage built = BuildOperaImage(SampleTree(), {1, 3});
        row.damage(built);
        TempDir dir;
        Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(dir.Write("h.iso", built.bytes));
        // Starts as success and is changed only by an error, so an image that is read without
        // complaint fails the assertion below.
        Status result;
        if (image) {
            std::vector<std::string> warnings;
            switch (row.fails) {
                case Hostile::ListFolder: {
                    Result<DiscListing> listing = (*image)->List(row.path);
                    if (!listing) result = std::move(listing).error();
                    break;
                }
                case Hostile::OpenTheFile: {
                    Result<std::shared_ptr<ByteSource>> file = (*image)->OpenFile(row.path);
                    if (!file) result = std::move(file).error();
                    break;
                }
                case Hostile::Walk:
                    // The visitor accepts whatever it is shown, so an error can come only from the
                    // walk itself.
                    result = (*image)->Walk("", [](const std::vector<std::string>&, const DiscEntry&) { return Status{}; }, warnings);
                    break;
            }
        } else {
            result = std::move(image).error();
        }
        ASSERT_FALSE(result.ok());
        EXPECT_NE(result.error().Message().find(row.message), std::string::npos) << result.error().Message();
        // The message must also name the image, whichever call refused it.
        EXPECT_NE(result.error().Message().find("h.iso"), std::string::npos) << result.error().Message();
    }
}

// Counts the calls for data sectors made of the source it wraps.
class CountingSectors : public SectorSource {
public:
    explicit CountingSectors(std::shared_ptr<SectorSource> inner) : inner_(std::move(inner)) {}
    const std::vector<DiscTrack>& Tracks() const override { return inner_->Tracks(); }
    Status ReadDataSectors(uint32_t first, uint32_t count, uint8_t* out) override {
        // Adds one for a call, whatever its count: 64 sectors read at once are one read, and 64
        // read singly are 64.
        ++reads;
        return inner_->ReadDataSectors(first, count, out);
    }
    Status ReadAudioSectors(const DiscTrack& track, uint32_t first, uint32_t count, uint8_t* out) override {
        return inner_->ReadAudioSectors(track, first, count, out);
    }
    int reads = 0;

private:
    std::shared_ptr<SectorSource> inner_;
};

TEST(DiscImage, AFolderChainedBackAndForthIsReadInOnePiece) {
    // 64 blocks chained first, last, second, last but one, ...: a source that decodes large
    // pieces (a CHD's hunks) would decode one for nearly every block read alone.
    std::vector<OperaNode> files;
    for (int i = 0; i < 64; ++i) files.push_back(OperaNode::File("f" + std::to_string(i), {}));
    // One copy and one entry to a block, so file f<i> lies in block i and the listing's order
    // shows the order in which the blocks were followed.
    OperaImage built = BuildOperaImage({OperaNode::Folder("Zig", files)}, {1, 1});
    const uint32_t first = built.folderBlocks.at("Zig")[0];
    std::vector<uint32_t> order;
    // Gives 0, 63, 1, 62 and so on to 31, 32. The loop below writes into the start of each block
    // the number of the one after it, and 0xFFFFFFFF into block 32, where the chain ends.
    for (uint32_t i = 0; i < 32; ++i) order.insert(order.end(), {i, 63 - i});
    for (std::size_t i = 0; i < order.size(); ++i)
        testing::PutBe32(built.bytes, (first + order[i]) * std::size_t{2048}, i + 1 < order.size() ? order[i + 1] : 0xFFFFFFFF);
    // The last entry of the folder is now f32's.
    Put(built, "Zig/f63", testing::kRecordFlags, kOperaReadOnly | kOperaLastInBlock);
    // The end mark has to move along with the chain. Block 63 is now second, and with the mark
    // still on f63 the folder would seem to end after two entries.
    Put(built, "Zig/f32", testing::kRecordFlags, kOperaReadOnly | kOperaLastInBlock | kOperaLastInFolder);
    TempDir dir;
    Result<OpenedImage> opened = OpenDiscImage(dir.Write("z.iso", built.bytes));
    ASSERT_TRUE(opened.ok());
    // The image is opened in two steps so that the counter can sit between the sectors and the
    // file system.
    auto counting = std::make_shared<CountingSectors>(opened->sectors);
    Result<std::shared_ptr<DiscImage>> image = DiscImage::FromSectors(counting, "z.iso");
    ASSERT_TRUE(image.ok());
    ASSERT_TRUE((*image)->List("").ok());
    // Taken after the root was listed once, so reads made for opening and for that first listing
    // are not counted.
    const int before = counting->reads;
    Result<DiscListing> zig = (*image)->List("Zig");
    ASSERT_TRUE(zig.ok()) << zig.error().Message();
    ASSERT_EQ(zig->entries.size(), 64u);
    // The second entry is f63, which shows that the links were followed and not the order on the
    // disc.
    EXPECT_EQ(zig->entries[1].record.name, "f63");
    // The root again to find the folder, then the folder's blocks at once.
    EXPECT_EQ(counting->reads - before, 2);
}

TEST(DiscImage, FoldersSharingOneLongChainOfBackupBlocksCostOneWarningEachAndAReadBoundedByTheImage) {
    // Each folder's first copy lies past the end; every second copy is the same chain of
    // 104,857 blocks. Read block by block, that was a warning and a read per block per folder.
    const OperaImage built = testing::SharedChainImage(100, 104'857);
    TempDir dir;
    Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(dir.Write("c.iso", built.bytes));
    ASSERT_TRUE(image.ok());
    Result<DiscListing> one = (*image)->List("d7");
    ASSERT_TRUE(one.ok()) << one.error().Message();
    EXPECT_TRUE(one->entries.empty());
    // One warning stands for all 104,857 replaced blocks. It gives their number and, as an
    // example, the first block with the reason.
    ASSERT_EQ(one->warnings.size(), 1u);
    EXPECT_NE(one->warnings[0].find("104857 blocks read from other avatars, the first block 0 read from avatar 1 "
                                    "(avatar 0: it lies past the end of the image)"),
              std::string::npos)
        << one->warnings[0];

    std::vector<std::string> warnings;
    int visited = 0;
    const Status walked = (*image)->Walk("", [&](const std::vector<std::string>&, const DiscEntry&) {
        ++visited;
        return Status{};
    }, warnings);
    ASSERT_FALSE(walked.ok());
    // The folders can be read one by one, as d7 was. It is their sum in one walk that passes the
    // bound, and the walk then stops with an error.
    EXPECT_EQ(walked.error().code, ErrorCode::TooLarge) << walked.error().Message();
    EXPECT_NE(walked.error().Message().find("more than twice the image"), std::string::npos) << walked.error().Message();
    // The image is 2.3 MB: about three folders' copies fit in twice that and a folder more.
    EXPECT_LT(visited, 10);
    // A folder is shown to the visitor before its blocks are read. The last one visited is where
    // the walk is refused, so it adds no warning, while those before it add one apiece.
    EXPECT_EQ(warnings.size(), static_cast<std::size_t>(visited) - 1);
}

TEST(DiscImage, AFileWhoseFirstCopyLiesPastTheEndIsReadFromTheNext) {
    OperaImage built = BuildOperaImage(SampleTree());
    // "x" is the last entry of its folder's block: its avatar list may grow into the free bytes.
    const std::size_t record = built.records.at("Art/Deep/x");
    const std::size_t block = std::size_t{built.folderBlocks.at("Art/Deep")[0]} * 2048;
    // Moves the end of the block's used bytes, counted from the block's start, to just after two
    // avatars of 4 bytes. Without this the longer list would run past what the block says it
    // holds.
    testing::PutBe32(built.bytes, block + 12, static_cast<uint32_t>(record + testing::kRecordAvatars + 8 - block));
    // The good avatar is copied into the second slot before the first is overwritten below; the
    // other way round, its position would be lost.
    std::copy_n(built.bytes.begin() + static_cast<std::ptrdiff_t>(record + testing::kRecordAvatars), 4,
                built.bytes.begin() + static_cast<std::ptrdiff_t>(record + testing::kRecordAvatars + 4));
    // The index of the last avatar, so 1 means two copies.
    Put(built, "Art/Deep/x", testing::kRecordLastAvatar, 1);
    // Block 0x00FFFFFF would begin some 34 GB into the image, far past its end.
    Put(built, "Art/Deep/x", testing::kRecordAvatars, 0x00FFFFFF);
    TempDir dir;
    Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(dir.Write("f.iso", built.bytes));
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(ReadFile(**image, "Art/Deep/x"), Bytes(3, 3));
    // With both copies past the end it is refused, and says so.
    Put(built, "Art/Deep/x", testing::kRecordAvatars + 4, 0x00FFFFFE);
    // The second slot now points past the end too, and the changed bytes go to a new file that is
    // opened afresh.
    image = DiscImage::Open(dir.Write("g.iso", built.bytes));
    ASSERT_TRUE(image.ok());
    const Result<std::shared_ptr<ByteSource>> refused = (*image)->OpenFile("Art/Deep/x");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().Message().find("each of its 2 avatars lie past the end"), std::string::npos)
        << refused.error().Message();
}

TEST(DiscImage, AFolderOfTooManyEntriesIsRefused) {
    // 586 blocks of 28 entries: over the 16384 entries a folder may hold.
    std::vector<OperaNode> many(kMaxFolderEntries + 1, OperaNode::File("f", {}));
    TempDir dir;
    Result<std::shared_ptr<DiscImage>> image =
        DiscImage::Open(dir.Write("m.iso", BuildOperaImage({OperaNode::Folder("M", many)}, {1, 28}).bytes));
    // Opening succeeds; the limit is met only when the folder itself is listed.
    ASSERT_TRUE(image.ok());
    Result<DiscListing> listing = (*image)->List("M");
    ASSERT_FALSE(listing.ok());
    EXPECT_EQ(listing.error().code, ErrorCode::TooLarge);
}

TEST(DiscImage, FilesThatAreNoImagesAreNotThisKind) {
    TempDir dir;
    // No bytes at all, plain text, audio sectors without a data track, and zeros. None has a disc
    // label, and the code must say that the file is of another kind, not that it is a damaged
    // image.
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::vector<uint8_t>>>{
             {"empty.iso", {}}, {"text.iso", std::vector<uint8_t>(4096, 'x')}, {"audio.bin", AudioSectors(4, 1)},
             {"notes.txt", std::vector<uint8_t>(4096, 0)}}) {
        SCOPED_TRACE(name);
        Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(dir.Write(name, bytes));
        ASSERT_FALSE(image.ok());
        EXPECT_EQ(image.error().code, ErrorCode::NotThisKind) << image.error().Message();
    }
}

}  // namespace
}  // namespace tarnwick
