// tarnwick-cli under attack and under faults: links and inputs at the targets, full disks,
// streams cut short, names that would drive the terminal, loops under the output folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "archive/big_builder.h"
#include "cli/cli_run.h"
#include "disc/chd_builder.h"
#include "disc/opera_builder.h"
#include "formats/cel_builder.h"
#include "stream/stream_builder.h"
#include "support/small_disk.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::CliRun;
using testing::ReadAll;
using testing::RunCli;
using testing::TempDir;

// "BM" and the size field of a BMP file of `width` x `height` 32-bit pixels.
bool IsBmpOf(const Bytes& bytes, uint32_t width, uint32_t height) {
    // The header is 54 bytes and a pixel takes 4, so 8 x 4 gives 182 and 2 x 1 gives 62. Only the
    // low three bytes of the size field are compared, enough for the small pictures of these
    // tests, and the pixels are not looked at.
    const uint32_t size = 54 + 4 * width * height;
    return bytes.size() == size && bytes[0] == 'B' && bytes[1] == 'M' && bytes[2] == (size & 0xFF) &&
           bytes[3] == ((size >> 8) & 0xFF) && bytes[4] == ((size >> 16) & 0xFF);
}

// RedBlueCel's size.
constexpr uint32_t kCelWidth = 2, kCelHeight = 1;

// Three frames with no other chunk between them, so frame numbers and places in the stream agree.
Bytes ThreeFrames() {
    const auto grey = [](uint8_t level) { return testing::FilmFrame(testing::GreyFrame(8, 4, level)); };
    return testing::Join({testing::FilmHeader(8, 4, 3), grey(10), grey(20), grey(30)});
}

TEST(CliHostile, ALinkAtTheTargetIsReplacedAndAHardLinkToAnInputRefused) {
    for (const char* format : {"bmp", "png"}) {
        SCOPED_TRACE(format);
        TempDir dir;
        const Bytes cel = testing::RedBlueCel();
        const std::string a = dir.Write("a.cel", cel);
        const std::string b = dir.Write("b.cel", cel);
        const std::string ext = std::string(".") + format;
        // The link target is relative and resolves beside the link, so a.cel.bmp leads to the
        // input a.cel. Writing through it would overwrite the picture being converted.
        fs::create_symlink("a.cel", a + ext);
        // A hard link cannot be told from the file by its type: this output name simply is the
        // input b.cel under another name. It is refused, whereas the symbolic link is replaced.
        fs::create_hard_link(b, b + ext);

        const CliRun r = RunCli(dir, {"convert", "-j", "1", "-f", format, a, b});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(ReadAll(a), cel);
        EXPECT_EQ(ReadAll(b), cel);
        EXPECT_FALSE(fs::is_symlink(a + ext));  // replaced by the picture
        // Together with the check above, this shows that the name now holds a file of its own and
        // not a copy of the input.
        EXPECT_NE(ReadAll(a + ext), cel);
        // The refusal counts as one error and does not stop the other picture, so the summary has
        // one of each.
        EXPECT_EQ(r.err, b + ext + ": not written: it is one of the input files\n1 converted, 0 not recognised, 1 error\n");
    }
}

// An output named after an image's entry, an archive's member, a picture or a frame number
// never writes through what stands at that name: a FIFO, a link to one or a link to a device
// is replaced, and what it led to gets nothing.
TEST(CliHostile, ANameFromAnInputIsNeverWrittenThrough) {
    const Bytes cel = testing::RedBlueCel();
    struct Case {
        const char* command;
        // Called once for every combination, because each gets a fresh folder and needs its input
        // made there again.
        std::function<std::vector<std::string>(testing::TempDir&)> run;  // makes the input; the arguments
        const char* output;                                             // the output name, in the test folder
    } cases[] = {
        {"unpack",
         [](TempDir& dir) {
             const std::string image = dir.Write("g.iso", testing::BuildOperaImage({testing::OperaNode::File("art", {7})}).bytes);
             // The output folder is made beforehand so that something can be planted at the output
             // name before the command runs. The extract case makes ext_A.BIG for the same reason.
             fs::create_directory(dir.path() / "O");
             return std::vector<std::string>{"unpack", "-o", (dir.path() / "O").string(), image};
         },
         "O/art"},
        {"convert",
         [&](TempDir& dir) {
             fs::create_directory(dir.path() / "disc");
             dir.Write("disc/a.cel", cel);
             return std::vector<std::string>{"convert", "-r", (dir.path() / "disc").string()};
         },
         "disc/a.cel.bmp"},
        {"extract",
         [](TempDir& dir) {
             const std::string archive = dir.Write("A.BIG", testing::BigArchive({testing::Pattern(9, 1)}));
             fs::create_directory(dir.path() / "ext_A.BIG");
             return std::vector<std::string>{"extract", archive};
         },
         "ext_A.BIG/0.big"},
        {"frames",
         [](TempDir& dir) { return std::vector<std::string>{"frames", dir.Write("m.film", ThreeFrames())}; },
         "m.film_fr_1.bmp"},
    };
    // The frames case plants at frame 1, so there the obstacle is met in the middle of a run and
    // not at its first write.
    enum class Planted { Fifo, LinkToFifo, LinkToDevice };
    for (const Case& c : cases) {
        for (const Planted planted : {Planted::Fifo, Planted::LinkToFifo, Planted::LinkToDevice}) {
            SCOPED_TRACE(std::string(c.command) + " " + std::to_string(static_cast<int>(planted)));
            TempDir dir;
            const std::vector<std::string> args = c.run(dir);
            const std::string output = (dir.path() / c.output).string();
            // In the first kind the FIFO is the output name itself. In the others it lies apart as
            // pipe, and for the device it is made and watched too, though nothing links to it.
            const std::string fifo = planted == Planted::Fifo ? output : (dir.path() / "pipe").string();
            const std::string null = (dir.path() / "null").string();
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            if (planted == Planted::LinkToFifo) fs::create_symlink(fifo, output);
            if (planted == Planted::LinkToDevice) {
                // Character device 1, 3 is the null device on Linux. Making a node usually needs
                // privileges, so the test is skipped where that fails.
                if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "device nodes cannot be made here";
                fs::create_symlink(null, output);
            }
            // A reader held open, so that a write into the FIFO would not wait for one.
            const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            // O_NONBLOCK lets the read end open at once, with no writer there yet, and keeps the
            // read after the run from hanging.
            ASSERT_GE(reader, 0);
            const CliRun r = RunCli(dir, args);
            EXPECT_EQ(r.status, 0) << r.err;
            // lstat does not follow links, so a symbolic link still standing at the output name
            // would fail the check for a regular file instead of being judged by its target.
            struct stat st {};
            ASSERT_EQ(::lstat(output.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_GT(st.st_size, 0);
            char byte = 0;
            // A read of 0 means end of file: nothing is waiting and no writer is left. Bytes
            // written during the run would still be in the FIFO, as this reader kept it open.
            EXPECT_EQ(::read(reader, &byte, 1), 0) << "the FIFO took the output";
            ::close(reader);
            // Replacing the link must leave its target alone, so the node has to be a character
            // device still.
            if (planted == Planted::LinkToDevice) {
                ASSERT_EQ(::lstat(null.c_str(), &st), 0);
                EXPECT_TRUE(S_ISCHR(st.st_mode));
            }
        }
    }
}

// pack reads the folder's own files only: a link or special file among them is refused
// before anything is written.
TEST(CliHostile, PackRefusesLinksAndSpecialFilesInTheFolder) {
    TempDir dir;
    // Six bytes, the member size the header below gives. A linked member would fit its entry
    // exactly, which leaves the link itself as the reason for the refusal.
    const Bytes secret = {'s', 'e', 'c', 'r', 'e', 't'};
    const std::string outside = dir.Write("secret", secret);
    const fs::path folder = dir.path() / "ext_A.BIG";
    const std::string header = (folder / "A.BIG.bigh").string(), member = (folder / "0.big").string();
    const std::string archive = (dir.path() / "again.big").string();
    // Starts each case from a folder with a header and no member, so nothing planted by the case
    // before is left. The header lists one member of 6 bytes at offset 28, right behind the 16 +
    // 12 bytes of the header.
    const auto remake = [&] {
        fs::remove_all(folder);
        fs::create_directory(folder);
        dir.Write("ext_A.BIG/A.BIG.bigh", testing::BigHeader({{0x100, 6, 28}}));
    };
    struct Case {
        const char* planted;
        // Returns void because ASSERT_EQ, used in the FIFO case, can only leave a function without
        // a result. The third case adds a real member and links the header to a valid copy outside
        // the folder, so that only the link can be at fault.
        std::function<void()> plant;
        const char* says;
    } cases[] = {
        {"a member linked outside", [&] { fs::create_symlink(outside, member); }, "0.big: a link is not packed"},
        {"a member FIFO", [&] { ASSERT_EQ(::mkfifo(member.c_str(), 0600), 0); }, "0.big: not a file"},
        {"the header linked",
         [&] {
             dir.Write("ext_A.BIG/0.big", secret);
             fs::rename(header, dir.path() / "header");
             fs::create_symlink(dir.path() / "header", header);
         },
         "A.BIG.bigh: a link is not packed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planted);
        remake();
        c.plant();
        const CliRun r = RunCli(dir, {"pack", folder.string(), "-o", archive});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // The refusal must come before the archive is created, so not even an empty one may be
        // there.
        EXPECT_FALSE(fs::exists(archive));
    }
}

// A header of 28 bytes keeping a one-byte member at 3.75 GiB asks for that much of zeros:
// refused at once when the disk cannot hold it, with nothing written.
TEST(CliHostile, PackChecksTheSpaceOfTheGapsFirst) {
    TempDir dir;
    fs::create_directory(dir.path() / "ext_A.BIG");
    // The offset 0xF0000000 is 4026531840; with the one byte of the member the archive would need
    // 4026531841 bytes, the number looked for in the message.
    dir.Write("ext_A.BIG/A.BIG.bigh", testing::BigHeader({{0x100, 1, 0xF0000000u}}));
    dir.Write("ext_A.BIG/0.big", {1});
    const fs::path out = dir.path() / "out";
    fs::create_directory(out);
    // The file system holds 1 MiB, far below the need. The folder is checked for leftovers inside
    // the callback, while that file system is the one in use.
    const int code = testing::InSmallFileSystem(out, 1 << 20, [&] {
        const CliRun r = RunCli(dir, {"pack", (dir.path() / "ext_A.BIG").string(), "-o", (out / "A.BIG").string()});
        if (r.status != 1) return 10;
        if (r.err.find("needs 4026531841 bytes") == std::string::npos) return 11;
        return fs::is_empty(out) ? 0 : 12;
    });
    // Skipping comes before the comparison, or a machine that cannot mount would count as a
    // failure.
    if (code == testing::kNoSmallFileSystem) GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(code, 0) << "10: status, 11: message, 12: files written";
}

TEST(CliHostile, FramesReplaceALinkAtAFrameFileAndLeaveTheStream) {
    TempDir dir;
    const Bytes bytes = ThreeFrames();
    const std::string stream = dir.Write("m.film", bytes);
    // The link at the first frame's name leads back to the stream itself. A write through it would
    // destroy the frames that are still to be read.
    fs::create_symlink("m.film", stream + "_fr_0.bmp");
    const CliRun r = RunCli(dir, {"frames", stream});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3 frames written\n");
    EXPECT_EQ(ReadAll(stream), bytes);
    EXPECT_FALSE(fs::is_symlink(stream + "_fr_0.bmp"));
    EXPECT_TRUE(IsBmpOf(ReadAll(stream + "_fr_0.bmp"), 8, 4));
}

// A CEL named A and a CEL named A.bmp: A's output would replace the other input.
TEST(CliHostile, AnInputNamedLikeAnotherInputsOutputIsNotReplaced) {
    TempDir dir;
    fs::create_directory(dir.path() / "disc");
    const Bytes cel = testing::RedBlueCel();
    // The output for A would be A.bmp, which is the second input. That one is refused, while A.bmp
    // is still converted, to A.bmp.bmp, so the run ends with status 1 but one picture made.
    dir.Write("disc/A", cel);
    dir.Write("disc/A.bmp", cel);
    const CliRun r = RunCli(dir, {"convert", "-r", "-j", "1", (dir.path() / "disc").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadAll(dir.path() / "disc" / "A.bmp"), cel);
    EXPECT_TRUE(IsBmpOf(ReadAll(dir.path() / "disc" / "A.bmp.bmp"), kCelWidth, kCelHeight));
    EXPECT_NE(r.err.find("A.bmp: not written: it is one of the input files"), std::string::npos) << r.err;
}

TEST(CliHostile, NothingIsWrittenOutsideTheFolders) {
    TempDir dir;
    fs::create_directories(dir.path() / "disc");
    fs::create_directories(dir.path() / "outside");
    const Bytes victim = {1, 2, 3};
    const std::string victimPath = dir.Write("outside/victim", victim);
    dir.Write("disc/p.cel", testing::RedBlueCel());
    // The output name is a link that climbs out of the folder given to the command. The link has
    // to be replaced by the picture, with the file it led to unchanged.
    fs::create_symlink("../outside/victim", dir.path() / "disc" / "p.cel.bmp");
    CliRun r = RunCli(dir, {"convert", "-r", (dir.path() / "disc").string()});
    EXPECT_EQ(ReadAll(victimPath), victim);
    EXPECT_TRUE(IsBmpOf(ReadAll(dir.path() / "disc" / "p.cel.bmp"), kCelWidth, kCelHeight));

    // A mirrored folder under -o that is a link to a folder elsewhere.
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    // With -r and -o the picture would go to out/disc/p.cel.bmp, and through this link that is
    // outside/p.cel.bmp. Unlike a link at the file name, a link at the folder is refused and not
    // replaced.
    fs::create_directory_symlink(dir.path() / "outside", out / "disc");
    r = RunCli(dir, {"convert", "-r", "-o", out.string(), (dir.path() / "disc").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(dir.path() / "outside" / "p.cel.bmp"));
    EXPECT_NE(r.err.find("not written into: the folder leads outside the output folder"), std::string::npos) << r.err;
}

// 320 x 240 makes a BMP file of 307,254 bytes; the disk takes 64 KiB.
TEST(CliHostile, AFullDiskLeavesNoPartialPictureAndNamesTheCause) {
    TempDir dir;
    testing::CelSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.flags = testing::kPreambleInCcb;
    spec.pre0 = testing::DepthCode(16) | testing::kUncoded;
    // One value for all 320 * 240 pixels is enough, since only the size of the picture matters
    // here.
    spec.pixels = testing::UnpackedRows(16, 320, std::vector<uint32_t>(320 * 240, 0x1111));
    const std::string cel = dir.Write("Sky.cel", testing::BuildCel(spec));
    const std::string expected = cel + ".bmp: File too large\n";
    // The limit is 65536 bytes, so the write fails partway through the 307254 and there is
    // something to clean up.
    const int code = testing::WithFileSizeLimit(64 << 10, [&] {
        const CliRun r = RunCli(dir, {"convert", cel});
        if (r.status != 1) return 10;
        return r.err == expected ? 0 : 11;
    });
    EXPECT_EQ(code, 0) << "10: status, 11: message";
    EXPECT_FALSE(fs::exists(cel + ".bmp"));
    // The input is Sky.cel, which has no dot before Sky, so only a hidden file named after it can
    // match.
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".Sky"), std::string::npos) << "temporary file left";
}

TEST(CliHostile, FramesStopAtTheFirstWriteThatFailsWithOneMessage) {
    TempDir dir;
    const std::string stream = dir.Write("m.film", ThreeFrames());
    // Each frame file is 54 + 128 bytes; the limit lets none be written.
    const std::string expected = stream + "_fr_0.bmp: File too large\n";
    // A frame file of 182 bytes is over the limit of 100. Each of the three frames would fail
    // alike, so comparing the whole error text shows that the run stopped after the first.
    const int code = testing::WithFileSizeLimit(100, [&] {
        const CliRun r = RunCli(dir, {"frames", stream});
        if (r.status != 1) return 10;
        if (r.out != "0 frames written\n") return 11;
        return r.err == expected ? 0 : 12;
    });
    EXPECT_EQ(code, 0) << "10: status, 11: count, 12: message";
    EXPECT_FALSE(fs::exists(stream + "_fr_0.bmp"));
}

TEST(CliHostile, AZeroSizeChunkCuttingAStreamShortIsAWarningAndFails) {
    TempDir dir;
    // Kept apart from the rest because its length is also the offset of the bad chunk, which the
    // warning has to name.
    const Bytes head = testing::Join({testing::FilmHeader(8, 4, 3), testing::FilmFrame(testing::GreyFrame(8, 4, 10))});
    Bytes zero = testing::StreamChunk("XTRA", {});
    // Bytes 4 to 7 are the chunk's size field. With size 0 there is no telling where the next
    // chunk starts, so the frame placed after it is not reached.
    zero[4] = zero[5] = zero[6] = zero[7] = 0;  // size 0
    const std::string stream =
        dir.Write("m.film", testing::Join({head, zero, testing::FilmFrame(testing::GreyFrame(8, 4, 20))}));
    const CliRun r = RunCli(dir, {"frames", stream});
    EXPECT_EQ(r.status, 1);
    // The frame before the cut is kept and counted even though the run fails.
    EXPECT_EQ(r.out, "1 frame written\n");
    EXPECT_NE(r.err.find("warning: " + stream + ": at offset " + std::to_string(head.size())), std::string::npos)
        << r.err;
}

TEST(CliHostile, NamesArePrintedEscaped) {
    TempDir dir;
    // ESC [2J clears the screen on ANSI terminals, and 0x9F alone is not valid UTF-8. The expected
    // text shows the two forms of escape: three octal digits for the control character,
    // hexadecimal for the high byte.
    const std::string name = "a\033[2Jb\x9f.txt";
    const std::string path = dir.Write(name, {'h', 'i'});
    const CliRun r = RunCli(dir, {"convert", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, dir.path().string() + "/a\\033[2Jb\\x9f.txt: not a picture\n");
}

// Words of a cue sheet, a CHD's track type and the names of images reach the terminal
// escaped like any name.
TEST(CliHostile, DiscWordsAndImageNamesArePrintedEscaped) {
    TempDir dir;
    // Takes a std::string because one of the sheets contains a zero byte, which would end a plain
    // C string early.
    const auto text = [](const std::string& words) { return Bytes(words.begin(), words.end()); };
    const std::string track = "TRACK 01 MODE1/2048\nINDEX 01 00:00:00\n";
    testing::ChdBuild chd;
    // The 16 frames match the 16 given to TrackLine, so the odd track type is the only thing wrong
    // with this CHD.
    chd.frames.assign(16 * 2448, 0);
    chd.trackLines = {testing::TrackLine(1, "MODE1\033[2J", 16)};
    const Bytes disc = testing::BuildOperaImage({testing::OperaNode::File("a", {1})}).bytes;
    struct Case {
        std::string name;
        Bytes bytes;
        // Each case lists the commands that must show its message; the sheet with an unused file,
        // for example, is tried with info alone.
        std::vector<std::string> commands;
        std::string says;
    } cases[] = {
        {"kind.cue", text("FILE \"d.bin\" \033[2J\n" + track), {"info", "ls"}, "only BINARY files are read, not \\033[2J"},
        {"mode.cue", text("FILE \"d.bin\" BINARY\nTRACK 01 \033]0;x\007\n"), {"info", "ls"},
         "tracks of mode \\033]0;x\\007 are not read"},
        {"command.cue", text("FILE \"d.bin\" BINARY\n" + track + "\033[2J x\n"), {"info", "ls"}, "unknown command \\033[2J"},
        {"nul.cue", text(std::string("FILE \"d.bin\" BINARY\n") + std::string(1, '\0') + "\033\n"), {"info"},
         "unknown command \\000\\033"},
        {"unused.cue", text("FILE \"e\x9b.bin\" BINARY\nFILE \"d.bin\" BINARY\n" + track), {"info"},
         "names e\\x9b.bin for no track"},
        {"type.chd", testing::BuildChd(chd).bytes, {"info", "ls"}, "of type 'MODE1\\033[2J'"},
        {"x\033]0;t\007.iso", disc, {"info", "ls"}, "x\\033]0;t\\007.iso"},
    };
    // The sheets name d.bin, so it has to stand in the same folder. Its 2048 bytes are one sector
    // of a MODE1/2048 track.
    dir.Write("d.bin", Bytes(2048, 0));
    for (const Case& c : cases) {
        const std::string path = dir.Write(c.name, c.bytes);
        for (const std::string& command : c.commands) {
            SCOPED_TRACE(command + " " + c.name);
            // Two operands, so that ls names each.
            const CliRun r = RunCli(dir, {command, path, (dir.path() / "d.bin").string()});
            // Both streams are joined because a name may reach the terminal through either: the
            // image with an odd name is listed, while the faulty sheets give messages.
            const std::string all = r.out + r.err;
            // Searches for ESC, BEL, 0x9B, which is the one-byte form of ESC [, and zero. The zero
            // is added as a separate string and the length 3 is given, since a zero inside a
            // literal would otherwise cut the set short.
            EXPECT_EQ(all.find_first_of(std::string("\033\007\233", 3) + std::string(1, '\0')), std::string::npos) << all;
            EXPECT_NE(all.find(c.says), std::string::npos) << all;
        }
    }
}

// A link loop where the mirrored folder would go: a message per file, never an abort.
TEST(CliHostile, ALinkLoopUnderTheOutputFolderIsAMessage) {
    TempDir dir;
    fs::create_directories(dir.path() / "disc");
    dir.Write("disc/p.cel", testing::RedBlueCel());
    dir.Write("disc/q.cel", testing::RedBlueCel());
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    fs::create_symlink("disc", out / "disc");  // out/disc -> out/disc
    // Tried with one job and with three, as the failure must be reported the same way whether or
    // not files are handled side by side.
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const CliRun r = RunCli(dir, {"convert", "-r", "-j", jobs, "-o", out.string(), (dir.path() / "disc").string()});
        EXPECT_EQ(r.status, 1);
        // The system's text for ELOOP, the error for a path that cannot be resolved because its
        // links go round.
        EXPECT_NE(r.err.find("Too many levels of symbolic links"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("crashed"), std::string::npos) << r.err;
    }
}

TEST(CliHostile, OutputFoldersAreMadeWhenMissing) {
    TempDir dir;
    const std::string cel = dir.Write("a.cel", testing::RedBlueCel());
    const std::string stream = dir.Write("m.film", ThreeFrames());
    // Two levels are missing for the first command. The second finds new already there and has
    // only frames to make, so both situations are covered.
    const fs::path pictures = dir.path() / "new" / "pictures", frames = dir.path() / "new" / "frames";
    EXPECT_EQ(RunCli(dir, {"convert", "-o", pictures.string(), cel}).status, 0);
    EXPECT_TRUE(IsBmpOf(ReadAll(pictures / "a.cel.bmp"), kCelWidth, kCelHeight));
    EXPECT_EQ(RunCli(dir, {"frames", "-o", frames.string(), stream}).status, 0);
    // Number 2 is the last of the three frames, so the folder stayed usable to the end of the run.
    EXPECT_TRUE(IsBmpOf(ReadAll(frames / "m.film_fr_2.bmp"), 8, 4));
}

}  // namespace
}  // namespace tarnwick
