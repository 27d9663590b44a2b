// tarnwick-cli on hostile sound, film, animation and slide-show files: names that would
// drive the terminal, targets that are not regular files, outputs that would collide,
// sounds that give nothing, refusals that must name their cause.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "audio/sound_builder.h"
#include "cli/cli_run.h"
#include "cli/movie_writer.h"
#include "formats/cel_builder.h"
#include "stream/animation_builder.h"
#include "stream/stream_builder.h"
#include "support/ffmpeg_tools.h"
#include "support/small_disk.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::Be32;
using testing::Bytes;
using testing::CliRun;
using testing::Join;
using testing::ReadAll;
using testing::RunCli;
using testing::SampleChunk;
using testing::SoundHeader;
using testing::TempDir;
using testing::TimedFrame;

// Builds small sound, film, animation and slide files in memory, runs the command-line tool on
// them and checks its exit status, its printed text and what lies on disk afterwards. Each test
// owns a temporary folder, and RunCli hands back status, standard output and standard error as one
// CliRun. Messages are mostly compared word for word, so changing a text in the tool means
// changing it here too. Tests that write movies first ask whether this build can, and those that
// need device nodes or a small file system skip where the system refuses them.
Bytes Pcm16Aiff(uint32_t frames, const Bytes& rate) {
    return testing::AiffFile("AIFF", {testing::CommChunk(1, frames, 16, rate), testing::SsndChunk(Bytes(2 * frames, 1))});
}

// Two 8 x 4 grey frames at times 0 and 8 with one sample chunk between them, so one file serves
// the audio, frames and movie commands alike. The film header comes first, before the sound
// header.
Bytes Film() {
    return Join({testing::FilmHeader(8, 4, 2), SoundHeader(22050, 1, 16, {}), TimedFrame(0, testing::GreyFrame(8, 4, 10)),
                 SampleChunk(0, Bytes(8, 1)), TimedFrame(8, testing::GreyFrame(8, 4, 20))});
}

// Gives the file's bytes as a string, zero bytes included, so a WAV file can be compared with
// captured output. It reads to the end of the file, which on a FIFO means until the writer closes
// it.
std::string Text(const fs::path& path) {
    const Bytes bytes = ReadAll(path);
    return {bytes.begin(), bytes.end()};
}

// Exit statuses are not checked here: refusals and successes both print names, and only the
// printed text matters.
TEST(CliHostileMedia, EveryCommandEscapesTheNamesItPrints) {
    TempDir dir;
    // ESC ]0; up to BEL is the terminal sequence that sets a window title, and the newline would
    // let the rest of the name pass for a line of the tool's own. None of these bytes is a slash
    // or a zero, so the file system accepts them in a name.
    const std::string hostile = "x\033]0;owned\007\nforged: ";
    // The tool must print control bytes as a backslash and three octal digits, so the newline,
    // byte 10, becomes \012.
    const std::string escaped = "x\\033]0;owned\\007\\012forged: ";
    const std::string sound = dir.Write(hostile + "s.aiff", Pcm16Aiff(4, testing::Extended(8000)));
    const std::string film = dir.Write(hostile + "f.str", Film());
    const std::string text = dir.Write(hostile + "t.txt", {'h', 'i'});
    const std::string missing = (dir.path() / (hostile + "missing")).string();
    struct Case {
        std::vector<std::string> args;
        bool named;  // the name appears in what is printed
    };
    // The frames run on a good film is the one case that need not print the name. The checks for
    // raw control bytes still apply to it.
    std::vector<Case> cases = {{{"info", sound, film, missing}, true}, {{"audio", sound, film, text}, true},
                               {{"frames", film}, false},          {{"frames", missing}, true},
                               {{"convert", text}, true},          {{"extract", text}, true}};
    if (cli::MovieWriterAvailable()) {
        cases.push_back({{"movie", film}, true});
        cases.push_back({{"movie", text}, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const CliRun r = RunCli(dir, c.args);
        // Both streams are joined because a name may turn up in result lines as well as in errors.
        const std::string all = r.out + r.err;
        EXPECT_EQ(all.find('\033'), std::string::npos) << all;
        EXPECT_EQ(all.find('\007'), std::string::npos) << all;
        // The newline put in front lets one search also catch a forged line at the very start of
        // the output.
        EXPECT_EQ(("\n" + all).find("\nforged"), std::string::npos) << all;
        if (c.named) {
            EXPECT_NE(all.find(escaped), std::string::npos) << all;
        }
    }
}

// An existing target that is not a regular file is written into; nothing is renamed over it.
TEST(CliHostileMedia, AudioWritesIntoAFifoADeviceOrADescriptorAndTellsTheirErrors) {
    TempDir dir;
    const std::string sound = dir.Write("s.aiff", Pcm16Aiff(4, testing::Extended(8000)));
    // The WAV file written to an ordinary path is the reference for the special targets below, so
    // the test stops here if it cannot be made.
    ASSERT_EQ(RunCli(dir, {"audio", "-o", (dir.path() / "plain.wav").string(), sound}).status, 0);
    const std::string wav = Text(dir.path() / "plain.wav");
    // 44 bytes of WAV header, then 4 mono frames of 2 bytes each.
    ASSERT_EQ(wav.size(), 44u + 8u);

    const std::string fifo = (dir.path() / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing waits until someone opens it for reading, so the reader has to
    // run on its own thread before the tool starts. Called in sequence, the two would wait for
    // each other.
    auto reader = std::async(std::launch::async, [&] { return Text(fifo); });
    CliRun r = RunCli(dir, {"audio", "-o", fifo, sound});
    EXPECT_EQ(r.status, 0) << r.err;
    // get() returns once the tool has closed its end, so this compares everything that went
    // through the pipe.
    EXPECT_EQ(reader.get(), wav);
    struct stat st {};
    // lstat looks at the name itself: a tool that wrote a temporary file and renamed it over the
    // target would leave a regular file here.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // As /dev/stdout does: the caught standard output takes the WAV file, then the line.
    const std::string out = (dir.path() / "stdout").string();
    // /proc/self is resolved by the process that opens it, so the link leads to whatever that
    // process has as its standard output.
    fs::create_symlink("/proc/self/fd/1", out);
    r = RunCli(dir, {"audio", "-o", out, sound});
    EXPECT_EQ(r.status, 0) << r.err;
    // The exact comparison shows that neither the WAV bytes nor the line overwrites the other.
    // Four frames at 8000 Hz last 0.0005 s, which prints as 0.0 s.
    EXPECT_EQ(r.out, wav + out + ": 16-bit 8000 Hz mono, 0.0 s\n");
    EXPECT_TRUE(fs::is_symlink(out));

    // On Linux, character device 1,3 is the null device and 1,7 the full device, where each write
    // fails with "No space left on device". Nodes made in the temporary folder mean that a rename
    // over the target would hit these and not the system's own.
    const std::string null = (dir.path() / "null").string(), full = (dir.path() / "full").string();
    // Making device nodes needs a privilege that ordinary users lack. The skip also leaves out the
    // movie part below, while the FIFO and standard output checks above have already run.
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 || ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "device nodes cannot be made here";
    EXPECT_EQ(RunCli(dir, {"audio", "-o", null, sound}).status, 0);
    r = RunCli(dir, {"audio", "-o", full, sound});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, full + ": No space left on device\n");
    // Neither the successful write nor the failed one may replace or remove the node.
    for (const std::string& device : {null, full}) {
        ASSERT_EQ(::lstat(device.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << device;
    }
    // A plain return, not a skip, so the audio checks above still count as a pass in a build
    // without movies.
    if (!cli::MovieWriterAvailable()) return;
    const std::string film = dir.Write("f.str", Film());
    const std::string fullMkv = (dir.path() / "full.mkv").string();
    // The movie gets a full device of its own whose name ends in .mkv.
    ASSERT_EQ(::mknod(fullMkv.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    // A write error met while the movie is being written must reach the user with the target's
    // name and the system's reason, as it does for audio.
    r = RunCli(dir, {"movie", "-o", fullMkv, film});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(fullMkv + ": No space left on device"), std::string::npos) << r.err;
}

// Inputs from different folders can share a file name, and with one output folder they then share
// an output path. The first keeps it, the second is refused by name, and the run as a whole fails.
TEST(CliHostileMedia, ASecondInputOfTheSameNameIsRefusedNotWrittenOver) {
    TempDir dir;
    fs::create_directories(dir.path() / "a");
    fs::create_directories(dir.path() / "b");
    const std::string a = dir.Write("a/x.aiff", Pcm16Aiff(4, testing::Extended(8000)));
    // The second sound has 8 frames against 4, so the size of the output tells whose samples it
    // holds: 52 bytes for a, 60 for b.
    const std::string b = dir.Write("b/x.aiff", Pcm16Aiff(8, testing::Extended(8000)));
    const std::string out = (dir.path() / "out").string();
    fs::create_directories(out);
    CliRun r = RunCli(dir, {"audio", "-o", out, a, b});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, out + "/x.aiff.wav: 16-bit 8000 Hz mono, 0.0 s\n");
    EXPECT_EQ(r.err, b + ": not written: " + out + "/x.aiff.wav is the output of another file of this run\n");
    EXPECT_EQ(ReadAll(out + "/x.aiff.wav").size(), 44u + 8u);  // a's four frames

    const std::string p = dir.Write("a/p.cel", testing::RedBlueCel());
    const std::string q = dir.Write("b/p.cel", testing::RedBlueCel());
    // With one job the inputs are taken in order, so p is surely the one written and q the one
    // refused. With more jobs either could come first.
    r = RunCli(dir, {"convert", "-j", "1", "-o", out, p, q});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, p + " -> " + out + "/p.cel.bmp\n");
    EXPECT_NE(r.err.find(q + ": not converted: " + out + "/p.cel.bmp is the output of another file of this run\n"),
              std::string::npos)
        << r.err;
}

TEST(CliHostileMedia, ASoundThatAnnouncedSamplesAndGaveNoneWritesNoWav) {
    TempDir dir;
    // The header announces 16-bit mono sound but carries no samples, so what follows it decides
    // the message in the two .str cases.
    const Bytes header = SoundHeader(22050, 1, 16, {});
    // The sample chunk of channel 3 follows straight after the header, so the header's size is the
    // offset that the message must give.
    const std::string otherChannel = "no samples could be read (at offset " + std::to_string(header.size()) +
                                     ": sample chunks of channel 3 are skipped; channel 0 is read)";
    // An SSND chunk whose offset field points at its own end.
    Bytes ssnd = testing::AiffChunk("SSND", Join({Be32(8), Be32(0), Bytes(8, 1)}));
    struct Case {
        const char* name;
        Bytes file;
        std::string says;
    } cases[] = {
        {"offset_at_end.aiff", testing::AiffFile("AIFF", {testing::CommChunk(1, 4, 16, testing::Extended(8000)), ssnd}),
         "no samples could be read (at offset 38: the sound data holds 0 of 4 frames)"},
        {"other_channel.str", Join({header, SampleChunk(0, Bytes(8, 1), 3)}), otherChannel},
        {"header_only.str", header, "no samples could be read: no sample chunk follows the sound header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(c.name, c.file);
        const CliRun r = RunCli(dir, {"audio", path});
        EXPECT_EQ(r.status, 1);
        // The path, the cause and the closing newline are matched as one piece, so nothing may
        // stand between them or follow the cause on that line.
        EXPECT_NE(r.err.find(path + ": " + c.says + "\n"), std::string::npos) << r.err;
        // Without -o the output would be the input's path with .wav added. A refusal must not
        // leave even an empty one behind.
        EXPECT_FALSE(fs::exists(path + ".wav"));
    }
    // A file that announces no samples has an empty sound, and that is written.
    const std::string empty = dir.Write("empty.aiff", testing::AiffFile("AIFF", {testing::CommChunk(1, 0, 16, testing::Extended(8000))}));
    EXPECT_EQ(RunCli(dir, {"audio", empty}).status, 0);
    // Just the 44-byte header: zero announced frames is a valid sound, unlike announced frames
    // that never come.
    EXPECT_EQ(ReadAll(empty + ".wav").size(), 44u);
}

TEST(CliHostileMedia, RefusalsNameTheFilesOwnValuesAndTheirCause) {
    TempDir dir;
    // Ten-byte extended floats: a sign bit and 15 exponent bits, then 64 bits of mantissa.
    // Exponent 0x7FFF marks NaN or infinity. In the negative one, 0xC00E is the sign plus 0x400E,
    // which less the bias of 16383 gives 15, and the mantissa's top 16 bits 0xAC44 are 44100, so
    // the value is -44100.
    const Bytes nan{0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0}, inf{0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0},
        negative{0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    Bytes sanm;
    // Channels 0 to 256, each with its own CCB and one frame, make the 257 that the refusal must
    // count.
    for (uint32_t channel = 0; channel < 257; ++channel)
        sanm = Join({sanm, testing::SanmCcb(0, channel), testing::SanmFrameChunk(0, channel, 0x7FFF)});
    const std::string fifo = (dir.path() / "fifo").string();
    // Nothing ever writes to this FIFO, so a command that simply opened it for reading would hang.
    // /dev/zero in the table is the opposite trap: reading it never ends.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        Bytes file;
        const char* command;
        const char* says;
    } cases[] = {
        {"rate.str", Join({SoundHeader(0x80000000, 1, 16, {}), SampleChunk(0, Bytes(8, 1))}), "audio",
         "the sound's rate of 2147483648 Hz is not usable"},
        {"channels.str", Join({SoundHeader(22050, 255, 16, {}), SampleChunk(0, Bytes(8, 1))}), "audio",
         "a sound of 255 channels is not decoded"},
        {"nan.aiff", Pcm16Aiff(4, nan), "audio", "the sound's rate of nan Hz is not usable"},
        {"inf.aiff", Pcm16Aiff(4, inf), "audio", "the sound's rate of inf Hz is not usable"},
        {"negative.aiff", Pcm16Aiff(4, negative), "audio", "the sound's rate of -44100 Hz is not usable"},
        {"channels.aiff", testing::AiffFile("AIFF", {testing::CommChunk(255, 1, 16, testing::Extended(8000))}), "info",
         "a sound of 255 channels is not decoded"},
        {"channels.sanm", sanm, "info", "257 animation channels"},
        {"channels.sanm", sanm, "frames", "257 animation channels"},
        {"missing", {}, "info", "No such file or directory"},
        {"missing", {}, "frames", "No such file or directory"},
        {"fifo", {}, "info", "fifo: not a regular file"},
        {"fifo", {}, "audio", "fifo: not a regular file"},
        {"fifo", {}, "frames", "fifo: not a regular file"},
        {"/dev/zero", {}, "info", "/dev/zero: not a regular file"},
        {"/dev/zero", {}, "frames", "/dev/zero: not a regular file"},
    };
    // The messages must show the value as the file holds it: the rate 0x80000000 appears as
    // 2147483648, where a signed 32-bit number would come out negative.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.name);
        // An absolute name is used as it stands. An entry without bytes is not written, so
        // "missing" stays absent and "fifo" stays the FIFO made above; the others are written
        // first.
        const std::string path = c.name[0] == '/' ? c.name
                                 : c.file.empty() ? (dir.path() / c.name).string()
                                                  : dir.Write(c.name, c.file);
        const CliRun r = RunCli(dir, {c.command, path});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.out << r.err;
    }
}

// Every line of a refusal names the file: nothing of libavformat's own reaches the user bare.
void ExpectEveryLineNames(const std::string& err, const std::string& path) {
    // Walks err from newline to newline and compares the start of each line with the path. A blank
    // line fails as well, since it does not begin with the path.
    std::size_t at = 0;
    for (std::size_t end; (end = err.find('\n', at)) != std::string::npos; at = end + 1)
        EXPECT_EQ(err.compare(at, path.size(), path), 0) << err;
}

TEST(CliHostileMedia, MovieRefusesTheFilmsTheOtherCommandsRefuseInTheirWords) {
    if (!cli::MovieWriterAvailable()) GTEST_SKIP() << "no movies in this build";
    TempDir dir;
    // The frames are built once and put behind different headers, so in most cases the header
    // alone is at fault. The blank and strips frames turn this round: a sound header with a frame
    // that cannot be used.
    const Bytes grey = testing::FilmFrame(testing::GreyFrame(8, 4, 10));
    const Bytes blank = testing::FilmFrame(testing::CvidFrame(0, {}));
    const Bytes strips = testing::FilmFrame(testing::CvidFrame(9000, {}));
    struct Case {
        const char* name;
        Bytes film;
        std::string says;  // empty: as `frames` says it
    } cases[] = {
        {"codec_xxxx", Join({testing::FilmHeader(8, 4, 1, "XXXX"), grey}), ""},
        {"codec_zero", Join({testing::FilmHeader(8, 4, 1, std::string(4, '\0')), grey}), ""},
        {"codec_raw", Join({testing::FilmHeader(8, 4, 1, "raw "), grey}),
         "the film is coded as 'raw ': only Cinepak films are written as movies"},
        {"sides_65536", Join({testing::FilmHeader(65536, 65536, 1), grey}), ""},
        {"sides_max", Join({testing::FilmHeader(0x7FFFFFFF, 0x7FFFFFFF, 1), grey}), ""},
        {"width_0", Join({testing::FilmHeader(0, 4, 1), grey}), ""},
        {"draws_nothing", Join({testing::FilmHeader(8, 4, 1), blank}), ""},
        {"strips_9000", Join({testing::FilmHeader(8, 4, 1), strips}), ""},
    };
    // Where `says` is empty, the expected text is whatever the frames command prints for the same
    // file, so the two commands cannot drift apart in wording. The 'raw ' case has its own text
    // because that refusal speaks of movies.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(c.name, c.film);
        const CliRun movie = RunCli(dir, {"movie", path});
        EXPECT_EQ(movie.status, 1);
        // The refusal must leave no movie file behind, not even one that was only begun.
        EXPECT_FALSE(fs::exists(path + ".mkv"));
        ExpectEveryLineNames(movie.err, path);
        if (!c.says.empty()) {
            EXPECT_EQ(movie.err, path + ": " + c.says + "\n");
            continue;
        }
        // The -o folder keeps anything frames might write away from the inputs.
        const CliRun frames = RunCli(dir, {"frames", "-o", (dir.path() / "frames").string(), path});
        EXPECT_EQ(frames.status, 1);
        EXPECT_EQ(movie.err, frames.err);
    }
}

// 50,000 s between frames is 11,983,696 stream ticks; a time base of 184 ticks times that
// does not fit an int.
TEST(CliHostileMedia, MovieKeepsFramesFarApartAtTheirTimes) {
    if (!cli::MovieWriterAvailable() || !testing::HaveFfmpeg()) GTEST_SKIP() << "no movies or no ffprobe";
    TempDir dir;
    // 11,983,696 x 184 = 2,205,000,064, just above the largest 32-bit int, 2,147,483,647. A
    // smaller gap would no longer test the overflow.
    constexpr uint32_t kApart = 11'983'696;
    const std::string film = dir.Write("far.str", Join({testing::FilmHeader(8, 4, 2), TimedFrame(0, testing::GreyFrame(8, 4, 10)),
                                                         TimedFrame(kApart, testing::GreyFrame(8, 4, 20))}));
    const CliRun r = RunCli(dir, {"movie", film});
    ASSERT_EQ(r.status, 0) << r.err;
    // "v:0" picks the first video stream, so the times are those of the film's frames.
    const std::vector<double> times = testing::FfprobePacketTimes(dir, film + ".mkv", "v:0");
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[0], 0.0);
    // kApart is unsigned, so the product still fits in 32 bits here. It comes to about 50,000.0015
    // s, and the tolerance of 0.01 leaves room for the container rounding its times.
    EXPECT_NEAR(times[1], kApart * 184 / 44100.0, 0.01);
}

TEST(CliHostileMedia, FilesWithoutAFilmGetOneAnswerFromEveryCommand) {
    TempDir dir;
    const Bytes sound = Join({SoundHeader(22050, 1, 16, {}), SampleChunk(0, Bytes(8, 1))});
    // Sound samples come before the film header here. The commands must agree that such a file is
    // sound only, even though film chunks follow.
    const std::string soundFirst = dir.Write(
        "sound_first.str", Join({sound, testing::FilmHeader(8, 4, 1), TimedFrame(0, testing::GreyFrame(8, 4, 10))}));
    // A slide show with sound has frames but no film, so the movie command has to point to two
    // other commands instead of one.
    const std::string slides = dir.Write("slides.str", Join({testing::Slide(0, testing::SolidImag(0x7C00)), sound}));
    CliRun r = RunCli(dir, {"info", soundFirst});
    EXPECT_EQ(r.out, soundFirst + ": STREAM sound 16-bit 22050 Hz mono, 0.0 s\n");
    r = RunCli(dir, {"frames", soundFirst});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, soundFirst + ": no film, animation or slide show in this file\n");
    // The info and frames answers are checked in every build; only the movie wording needs the
    // writer.
    if (!cli::MovieWriterAvailable()) return;
    r = RunCli(dir, {"movie", soundFirst});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, soundFirst + ": no film in this file; it holds sound only: 'tarnwick-cli audio' writes it\n");
    r = RunCli(dir, {"movie", slides});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, slides + ": no film in this file; it holds frames of another kind and sound: 'tarnwick-cli frames' "
                              "and 'tarnwick-cli audio' write them\n");
}

TEST(CliHostileMedia, MovieOfAStreamCutShortWarnsAndFailsAsFramesDoes) {
    if (!cli::MovieWriterAvailable()) GTEST_SKIP() << "no movies in this build";
    TempDir dir;
    Bytes zero = testing::StreamChunk("XTRA", {});
    // Bytes 4 to 7 of a chunk are its size. With zero there, a reader has no way to find the next
    // chunk.
    zero[4] = zero[5] = zero[6] = zero[7] = 0;
    const Bytes head = Join({testing::FilmHeader(8, 4, 2), TimedFrame(0, testing::GreyFrame(8, 4, 10))});
    // The second frame after the bad chunk is sound, so a tool that skipped the damage would
    // report 2 frames.
    const std::string film = dir.Write("cut.str", Join({head, zero, TimedFrame(8, testing::GreyFrame(8, 4, 20))}));
    const CliRun r = RunCli(dir, {"movie", film});
    EXPECT_EQ(r.status, 1);
    // The frame before the cut is still written and the movie kept, but the status is 1 so that
    // scripts notice the loss.
    EXPECT_EQ(r.out, film + ".mkv: 1 frames\n");
    EXPECT_NE(r.err.find("warning: " + film + ": at offset " + std::to_string(head.size())), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(film + ".mkv"));
    EXPECT_EQ(RunCli(dir, {"frames", film}).status, 1);
}

// A chunk of size 0 after the first frame: every kind of file with frames stops there,
// says where, fails, and `info` tells the count as cut short.
TEST(CliHostileMedia, AChunkCuttingAnyFileWithFramesShortIsToldAndFails) {
    TempDir dir;
    Bytes zero = testing::StreamChunk("XTRA", {});
    zero[4] = zero[5] = zero[6] = zero[7] = 0;
    const Bytes anim = testing::AnimFile(1, 1, 2);
    // The last 16 bytes are the second frame's PDAT chunk. Cutting there puts the zero-size chunk
    // between the two frames.
    const std::size_t lastPdat = anim.size() - 16;
    // `head` ends after exactly one frame and `tail` holds the second, so the size of `head` is
    // both the offset of the bad chunk and the offset that the warning must name.
    struct Case {
        const char* name;
        Bytes head, tail;
        bool infoTellsCut;
    } cases[] = {
        {"film", Join({testing::FilmHeader(8, 4, 2), testing::FilmFrame(testing::GreyFrame(8, 4, 10))}),
         testing::FilmFrame(testing::GreyFrame(8, 4, 20)), false},
        {"anim", Bytes(anim.begin(), anim.begin() + static_cast<std::ptrdiff_t>(lastPdat)),
         Bytes(anim.begin() + static_cast<std::ptrdiff_t>(lastPdat), anim.end()), true},
        {"sanm", Join({testing::SanmCcb(0, 0), testing::SanmFrameChunk(0, 0, 0x7C00)}), testing::SanmFrameChunk(5, 0, 0x1F),
         true},
        {"slides", testing::Slide(0, testing::SolidImag(0x7C00)), testing::Slide(10, testing::SolidImag(0x1F)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(c.name, Join({c.head, zero, c.tail}));
        const std::string at = "at offset " + std::to_string(c.head.size());
        CliRun r = RunCli(dir, {"frames", "-o", (dir.path() / "out").string(), path});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "1 frame written\n");
        EXPECT_NE(r.err.find("warning: " + path + ": " + at), std::string::npos) << r.err;
        // For the film, the wording of info is left unchecked; the other three kinds must add the
        // cut and its offset at the end of their line.
        if (!c.infoTellsCut) continue;
        r = RunCli(dir, {"info", path});
        EXPECT_NE(r.out.find(", cut short " + at + "\n"), std::string::npos) << r.out;
    }
}

// Ten 100 x 100 frames are 400,540 bytes of BMP files; the folder's file system has 64 KiB.
TEST(CliHostileMedia, FramesThatWouldNotFitAreRefusedBeforeAnyIsWritten) {
    TempDir dir;
    // The input lies outside the folder that gets the small file system, so it takes none of the
    // 64 KiB.
    const std::string anim = dir.Write("big.anim", testing::AnimFile(100, 100, 10));
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    // Each BMP is 100 x 100 x 4 bytes of pixels plus 54 of headers, 40,054 in all. The first would
    // fit in 65,536 bytes and the second would not, so a tool that only noticed while writing
    // would leave a file behind.
    const std::string expected = out.string() + ": not written: 10 frames of 100 x 100: needs 400540 bytes";
    // The callback answers with a number, and the first failed check decides it. The folder is
    // looked at inside the callback, while the small file system is in place.
    const int code = testing::InSmallFileSystem(out, 64 << 10, [&] {
        const CliRun r = RunCli(dir, {"frames", "-o", out.string(), anim});
        if (r.status != 1) return 10;
        if (r.out != "0 frames written\n") return 11;
        // The message must open the error output, so nothing may be printed before it.
        if (r.err.find(expected) != 0) return 12;
        return fs::is_empty(out) ? 0 : 13;
    });
    if (code == testing::kNoSmallFileSystem) GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(code, 0) << "10: status, 11: count, 12: message, 13: files written";
}

}  // namespace
}  // namespace tarnwick
