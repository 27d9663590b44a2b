// ls, unpack and info on disc images, run as a user runs them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "cli/cli_run.h"
#include "disc/chd_builder.h"
#include "disc/opera_builder.h"
#include "formats/cel_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::OperaNode;
using testing::RunCli;
using testing::TempDir;

// Built from the byte range, not from a C string, so a zero byte in the listing would not cut it
// short.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Holds `ls -lR` byte for byte to a listing stored beside the image, so a change of order, column
// width or line ending fails here.
TEST(CliDisc, LongRecursiveListingIsThePeerToolsListing) {
    const std::string iso = testing::SampleDiscPath("Sampler.iso");
    if (iso.empty()) GTEST_SKIP() << "the sample disc is not beside the project";
    TempDir dir;
    const std::string expected = Text(testing::ReadAll(testing::SampleDiscPath("Sampler.list")));
    CliRun run = RunCli(dir, {"ls", "-lR", iso});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    // The cue sheet's disc lists its audio track after the file system.
    run = RunCli(dir, {"ls", "-l", "--recursive", testing::SampleDiscPath("Sampler.cue")});
    EXPECT_EQ(run.status, 0) << run.err;
    // The cue form must print the ISO's lines unchanged and then one more. Its size is 8 seconds
    // of 16-bit stereo at 44100 Hz, 8 * 176400 = 1411200 bytes, plus 54 bytes of AIFF header.
    EXPECT_EQ(run.out, expected + "-r-     1411254 0x00000000 AIFF Track 02\n");
    run = RunCli(dir, {"ls", iso + ":/samples/films"});
    EXPECT_EQ(run.status, 0) << run.err;
    // A folder named after the image and a colon is listed without its own path in front of the
    // names.
    EXPECT_EQ(run.out, "Ganymede.cv.Moov.FILM\nNuPlayer.stream\nbach_M.stream\n");
}

TEST(CliDisc, NamesAreShownEscapedAndErrorsSayWhere) {
    TempDir dir;
    const std::string image = dir.Write(
        "g.iso", testing::BuildOperaImage({OperaNode::Folder("F", {OperaNode::File("a/b\033", {1})})}).bytes);
    CliRun run = RunCli(dir, {"ls", "-R", image});
    EXPECT_EQ(run.status, 0) << run.err;
    // The escapes are octal: '/' is \057 and ESC is \033. The slash inside the name thus stays
    // apart from the one that joins folder and file, and no raw control byte reaches the terminal.
    EXPECT_EQ(run.out, "F\nF/a\\057b\\033\n");
    // A file whose blocks lie past the end is named in the error as ls shows it.
    testing::OperaImage damaged = testing::BuildOperaImage({OperaNode::File("a/b", std::vector<uint8_t>(100, 1))});
    // Replaces the record's first avatar, found through the stored name "a/b", with a block number
    // far beyond the end of this small image.
    testing::PutBe32(damaged.bytes, damaged.records.at("a/b") + testing::kRecordAvatars, 0x00FFFFF0);
    const std::string hostile = dir.Write("h.iso", damaged.bytes);
    // The path is typed in its escaped form, since a plain '/' would read as a step into a folder
    // "a".
    run = RunCli(dir, {"info", hostile + ":/a\\057b"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("h.iso: /a\\057b: its blocks lie past the end"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("a/b"), std::string::npos) << run.err;
    run = RunCli(dir, {"ls", image + ":/nothing"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no /nothing in the image"), std::string::npos) << run.err;
    run = RunCli(dir, {"ls", (dir.path() / "missing.iso").string()});
    EXPECT_EQ(run.status, 1);
    // A command line without an image is a usage error, status 2; a path that cannot be found or
    // opened gives status 1, as above.
    EXPECT_EQ(RunCli(dir, {"ls"}).status, 2);
}

TEST(CliDisc, UnpackWritesBesideTheImageOrIntoTheFolderGiven) {
    TempDir dir;
    const std::vector<uint8_t> data(5000, 9);
    const std::string image = dir.Write(
        "g.iso", testing::BuildOperaImage({OperaNode::Folder("F", {OperaNode::File("x", data)})}).bytes);
    CliRun run = RunCli(dir, {"unpack", image});
    EXPECT_EQ(run.status, 0) << run.err;
    // Without -o the folder is the image's name with ".files" added, next to the image.
    EXPECT_EQ(testing::ReadAll(dir.path() / "g.iso.files" / "F" / "x"), data);
    EXPECT_NE(run.out.find("1 files, 1 folders, 5000 bytes"), std::string::npos) << run.out;
    // With -o the disc's tree goes straight into the folder named, and neither "a" nor "a/b"
    // exists yet, so unpack has to make both.
    run = RunCli(dir, {"unpack", "-o", (dir.path() / "a" / "b").string(), image});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testing::ReadAll(dir.path() / "a" / "b" / "F" / "x"), data);
    EXPECT_EQ(RunCli(dir, {"unpack", image, image}).status, 2);
}

TEST(CliDisc, InfoTellsTheVolumeItsCountsAndTracks) {
    const std::string cue = testing::SampleDiscPath("Sampler.cue");
    if (cue.empty()) GTEST_SKIP() << "the sample disc is not beside the project";
    TempDir dir;
    const CliRun run = RunCli(dir, {"info", cue});
    EXPECT_EQ(run.status, 0) << run.err;
    // 1411200 bytes of CD audio are 600 sectors of 2352 bytes, which at 75 sectors a second is the
    // 8.0 s shown. The data track is counted in sectors instead, the same 3570 as the volume's
    // blocks.
    EXPECT_EQ(run.out, cue + ": 3DO disc \"SAMPLER\", volume id 0x00001092, root id 0x00000309, 3570 blocks of 2048 "
                             "bytes, 151 files in 24 folders, 7077883 bytes; tracks: 1 data 3570 sectors, 2 audio 8.0 s\n");
}

// A CHD of `image` in hunks of four sectors, hunk `damaged` stored with a wrong CRC.
std::vector<uint8_t> ChdWithDamagedHunk(std::vector<uint8_t> image, uint32_t damaged) {
    // Rounds the image up to whole hunks of 8192 bytes, filled with zeros: 20000 bytes give (20000
    // + 8191) / 8192 = 3 hunks, so 24576 bytes.
    image.resize((image.size() + 4 * 2048 - 1) / (4 * 2048) * (4 * 2048), 0);
    testing::ChdBuild build;
    build.framesPerHunk = 4;
    const uint32_t frames = static_cast<uint32_t>(image.size() / 2048);
    // A CD frame in a CHD is 2352 sector bytes and 96 of subcode, 2448 in all. The 2048 data bytes
    // of a block go to the front of its frame and the rest stays zero.
    build.frames.assign(std::size_t{frames} * 2448, 0);
    for (uint32_t i = 0; i < frames; ++i)
        std::copy_n(image.begin() + std::ptrdiff_t{i} * 2048, 2048, build.frames.begin() + std::ptrdiff_t{i} * 2448);
    build.trackLines = {testing::TrackLine(1, "MODE1", frames)};
    // The list has to reach the damaged hunk's index, which counts from 0; the entries before it
    // keep their defaults.
    build.hunks.resize(damaged + 1);
    build.hunks[damaged] = {.claimedCrc = 0x1234};
    return testing::BuildChd(build).bytes;
}

// The same damaged image goes through a single convert, a recursive convert and an unpack. Each
// must end with status 1 and name the CRC as the cause.
TEST(CliDisc, ADamagedHunkIsAnErrorWithItsCauseAndUnpackWritesNothing) {
    // Two pictures before 6 KiB of padding, one after it in a hunk of its own, damaged.
    const std::vector<uint8_t> cel = testing::RedBlueCel();
    const testing::OperaImage built = testing::BuildOperaImage(
        {OperaNode::File("a.cel", cel), OperaNode::File("b.cel", cel), OperaNode::File("pad", std::vector<uint8_t>(6144, 1)),
         OperaNode::File("z.cel", cel)});
    const std::size_t record = built.records.at("z.cel") + testing::kRecordAvatars;
    // The avatar is stored big-endian. Each byte that is shifted is widened to 32 unsigned bits
    // first, because a promoted int shifted by 24 could run into its sign bit.
    const uint32_t block = uint32_t{built.bytes[record]} << 24 | uint32_t{built.bytes[record + 1]} << 16 |
                           uint32_t{built.bytes[record + 2]} << 8 | built.bytes[record + 3];
    // A hunk holds four blocks, so block 9 would lie in hunk 2. Were z.cel in hunk 0 or 1, the
    // damage could also hit the directory or the other files, and the counts expected below would
    // no longer hold.
    ASSERT_GE(block / 4, 2u) << "the damaged hunk would hold the other files";
    TempDir dir;
    const std::string image = dir.Write("d.chd", ChdWithDamagedHunk(built.bytes, block / 4));
    const std::string cause = "its CRC does not match";

    CliRun run = RunCli(dir, {"convert", image + ":/z.cel", "-o", (dir.path() / "one").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(cause), std::string::npos) << run.err;
    // A read error must not be passed off as a verdict on the file's format.
    EXPECT_EQ(run.err.find("not a picture"), std::string::npos) << run.err;
    run = RunCli(dir, {"convert", "-r", image, "-o", (dir.path() / "all").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(cause), std::string::npos) << run.err;
    // a.cel and b.cel are converted, "pad" is not recognised and z.cel is the error. One error is
    // enough for status 1, though the other files were handled.
    EXPECT_NE(run.err.find("2 converted, 1 not recognised, 1 error\n"), std::string::npos) << run.err;
    run = RunCli(dir, {"unpack", "-o", (dir.path() / "new" / "out").string(), image});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(cause), std::string::npos) << run.err;
    // "new" is the parent of the output folder, so its absence shows that not even the path to the
    // output was made.
    EXPECT_FALSE(fs::exists(dir.path() / "new"));
}

TEST(CliDisc, APathThatExistsAsGivenIsNoImageAndAFifoIsNoRegularFile) {
    TempDir dir;
    // A folder named like an image, holding a folder whose name ends in ".iso:".
    fs::create_directories(dir.path() / "x.iso" / "in.iso:");
    dir.Write("x.iso/in.iso:/p.cel", testing::RedBlueCel());
    CliRun run = RunCli(dir, {"convert", "-r", (dir.path() / "x.iso").string(), "-o", (dir.path() / "a").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    // The ".iso:" in the path must not be taken for the end of an image's name, because the whole
    // path exists on the host. The source folder's name is kept under the output folder, and
    // without -f the picture becomes a BMP.
    EXPECT_TRUE(fs::exists(dir.path() / "a" / "x.iso" / "in.iso:" / "p.cel.bmp")) << run.out << run.err;
    run = RunCli(dir, {"info", (dir.path() / "x.iso" / "in.iso:" / "p.cel").string()});
    EXPECT_EQ(run.status, 0) << run.err;

    const std::string fifo = (dir.path() / "f.iso").string();
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. A command
    // that opened it before looking at its type would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char* command : {"ls", "unpack"}) {
        run = RunCli(dir, {command, fifo});
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << command << ": " << run.err;
    }
}

TEST(CliDisc, EntriesAreFoundByTheirShownNamesAndTwinsByTheirNumber) {
    const std::vector<uint8_t> cel = testing::RedBlueCel();
    const testing::OperaImage built = testing::BuildOperaImage(
        {OperaNode::File("..", {1}), OperaNode::File("", {2}), OperaNode::Folder("Art", {OperaNode::File("one", {3})}),
         OperaNode::Folder("Art", {OperaNode::File("a/b\033.cel", cel)})});
    TempDir dir;
    const std::string image = dir.Write("t.iso", built.bytes);
    CliRun run = RunCli(dir, {"ls", "-R", image});
    EXPECT_EQ(run.status, 0) << run.err;
    // ".." and the empty name are shown as \056\056 and \000, so neither can be mistaken for a
    // path step. The first "Art" keeps its plain name and the second gets ~2.
    EXPECT_EQ(run.out, "\\056\\056\n\\000\nArt\nArt/one\nArt~2\nArt~2/a\\057b\\033.cel\n");
    run = RunCli(dir, {"ls", image + ":/art~2"});
    EXPECT_EQ(run.status, 1) << "a twin is found by its stored name and number";
    run = RunCli(dir, {"ls", image + ":/Art~2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "a\\057b\\033.cel\n");
    run = RunCli(dir, {"convert", image + ":/Art~2/a\\057b\\033.cel", "-o", (dir.path() / "out").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    // In the host file's name the '/' and the ESC each become '_', unlike the octal escapes used
    // for display.
    EXPECT_TRUE(fs::exists(dir.path() / "out" / "a_b_.cel.bmp")) << run.out << run.err;
    // The escaped form reaches the stored entry named ".."; it is not a step up to a parent.
    run = RunCli(dir, {"info", image + ":/\\056\\056"});
    EXPECT_EQ(run.status, 0) << run.err;
    // A file a walk finds is printed with its name's own '/' escaped.
    run = RunCli(dir, {"convert", "-r", image, "-o", (dir.path() / "all").string()});
    EXPECT_NE(run.out.find("t.iso:/Art/a\\057b\\033.cel -> "), std::string::npos) << run.out << run.err;
}

TEST(CliDisc, ACdAudioTrackTooLargeToReadWholeIsStreamedToWav) {
    // Ten minutes of silence after the data track, over the 100,000,000 bytes a file is
    // read whole up to; the file is sparse.
    const testing::OperaImage built = testing::BuildOperaImage({OperaNode::File("a", {1})});
    TempDir dir;
    const std::string bin = dir.Write("long.bin", testing::RawSectors(built.bytes));
    // 75 sectors a second for 600 seconds at 2352 bytes each is 105,840,000 bytes. The first
    // factor is 64 bits wide, so the whole product is worked out in that width.
    const uint64_t audio = uint64_t{75} * 600 * 2352;
    // Growing the file fills it with zeros, which are silence as PCM. No cue sheet is written, so
    // "Track 02" has to be found from the BIN alone.
    fs::resize_file(bin, fs::file_size(bin) + audio);
    const fs::path wav = dir.path() / "track.wav";
    const CliRun run = RunCli(dir, {"audio", bin + ":/Track 02", "-o", wav.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("16-bit 44100 Hz stereo, 600.0 s"), std::string::npos) << run.out;
    // A plain PCM WAV header takes 44 bytes, so this size means that no audio was dropped or
    // padded.
    EXPECT_EQ(fs::file_size(wav), 44 + audio);
    fs::remove(wav);
}

}  // namespace
}  // namespace tarnwick
