// Every command on small files that claim huge sizes or counts, or that would make a walk
// quadratic, each run in a child whose address space, processor time and file sizes are
// capped: no input may cost more than 256 MiB beyond the program's ordinary needs, nor more
// than 5 s per MB of input plus 5 s.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archive/big_builder.h"
#include "audio/sound_builder.h"
#include "cli/movie_writer.h"
#include "disc/opera_builder.h"
#include "formats/cel_builder.h"
#include "stream/animation_builder.h"
#include "stream/stream_builder.h"
#include "support/temp_dir.h"

// AddressSanitizer reserves more address space than any cap would allow.
#if defined(__SANITIZE_ADDRESS__)
#define TARNWICK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNWICK_ASAN 1
#endif
#endif
#ifdef TARNWICK_ASAN
constexpr bool kCapAddressSpace = false;
#else
constexpr bool kCapAddressSpace = true;
#endif

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::Be32;
using testing::Bytes;
using testing::Join;
using testing::StreamChunk;
using testing::Tag;

constexpr uint64_t kAllowance = 256ull << 20;
// No single file written may grow past this (a larger write ends the child by SIGXFSZ),
// nor may all of a run's files together.
constexpr uint64_t kLargestOutput = 16ull << 20;
// Processor seconds allowed per megabyte of input: the bound a release build keeps, far too
// little for a loop that never ends. The unoptimised sanitizer build runs several times
// slower, so it gets four times the time; the release run holds the bound itself.
#ifdef TARNWICK_ASAN
constexpr rlim_t kSlack = 20;
#else
constexpr rlim_t kSlack = 5;
#endif

// The commands this build has.
std::vector<std::string> Commands() {
    std::vector<std::string> commands = {"info", "convert", "frames", "extract", "audio"};
    if (cli::MovieWriterAvailable()) commands.push_back("movie");
    return commands;
}

struct Outcome {
    int status = -1;  // exit status, -1 when ended by a signal
    int signal = 0;
    double cpuSeconds = 0;
    std::string out, err;
};

std::string Text(const fs::path& path) {
    const Bytes bytes = testing::ReadAll(path);
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> Args(const std::string& command, const std::string& input) {
    if (command == "convert") return {command, "-j", "1", input};
    return {command, input};
}

// Starts the program in `folder` with its output caught beside the folder. `trace` makes it
// stop at its exit, for the caller to read its figures while it still has them.
pid_t Start(const fs::path& folder, const std::vector<std::string>& args, uint64_t addressSpace, rlim_t cpuSeconds,
            bool trace) {
    std::vector<std::string> all = {TARNWICK_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = folder.string() + ".out", err = folder.string() + ".err";
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 || chdir(folder.c_str()) != 0) _exit(126);
    const rlimit as{addressSpace, addressSpace}, cpu{cpuSeconds, cpuSeconds + 1},
        fsize{kLargestOutput, kLargestOutput};
    if ((addressSpace != 0 && setrlimit(RLIMIT_AS, &as) != 0) || setrlimit(RLIMIT_CPU, &cpu) != 0 ||
        setrlimit(RLIMIT_FSIZE, &fsize) != 0)
        _exit(126);
    if (trace && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
}

Outcome Finish(const fs::path& folder, pid_t pid) {
    Outcome run;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.out = Text(folder.string() + ".out");
    run.err = Text(folder.string() + ".err");
    return run;
}

// The most address space the program takes on an ordinary run of `args` in `folder`, read
// at its exit stop; 0 when it cannot be traced.
uint64_t PeakAddressSpace(const fs::path& folder, const std::vector<std::string>& args) {
    const pid_t pid = Start(folder, args, 0, 60, true);
    if (pid < 0) return 0;
    uint64_t peakKb = 0;
    int status = 0;
    while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
        const int sig = WSTOPSIG(status);
        if (sig == SIGTRAP && (status >> 16) == PTRACE_EVENT_EXIT) {
            if (FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r")) {
                char line[256];
                while (std::fgets(line, sizeof line, file))
                    if (std::sscanf(line, "VmPeak: %lu", &peakKb) == 1) break;
                std::fclose(file);
            }
            ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        } else if (sig == SIGTRAP && peakKb == 0) {  // the stop at exec
            ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
            ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        } else {
            ptrace(PTRACE_CONT, pid, nullptr, sig);
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? peakKb * 1024 : 0;
}

// Bytes of every file under `folder` but `except`.
uint64_t BytesWritten(const fs::path& folder, const fs::path& except) {
    uint64_t total = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && e.path() != except) total += e.file_size();
    return total;
}

// --- the files -------------------------------------------------------------------------

Bytes Sanm(uint32_t channel, std::string_view subtype, const Bytes& fields) {
    return StreamChunk("SANM", Join({Be32(0), Be32(channel), Tag(subtype), fields}));
}

// An animation control block for an uncoded 16-bit cel of `width` x `height`.
Bytes SanmCcb(uint32_t width, uint32_t height) {
    Bytes words;
    const uint32_t values[17] = {testing::kPreambleInCcb, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 testing::DepthCode(16) | testing::kUncoded, 0, width, height};
    for (uint32_t v : values) words = Join({words, Be32(v)});
    return Sanm(0, "ACCB", words);
}

Bytes SanmFrame() { return Sanm(0, "FRME", Join({Be32(0), StreamChunk("PDAT", Bytes(8, 0))})); }

Bytes JoinHead(uint32_t total, const Bytes& data) {
    return StreamChunk("JOIN", Join({Be32(0), Be32(0), Tag("IMAG"), Tag("JHDR"), Be32(total), Be32(0), Be32(0),
                                     Be32(static_cast<uint32_t>(data.size())), data}));
}

// "IMAG" and "PDAT" chunks announcing `width` x `height` with `pixels` bytes behind them.
Bytes Imag(uint32_t width, uint32_t height, std::size_t pixels) {
    Bytes out;
    testing::AppendTag(out, "IMAG");
    for (uint32_t v : {24u, width, height, 16u, 0u}) testing::AppendBE32(out, v);
    testing::AppendTag(out, "PDAT");
    testing::AppendBE32(out, static_cast<uint32_t>(8 + pixels));
    out.resize(out.size() + pixels, 0x11);
    return out;
}

// `count` chunks made by `chunk(i)` after `head`, built in place.
template <typename Chunk>
Bytes Repeated(Bytes head, uint32_t count, Chunk chunk) {
    for (uint32_t i = 0; i < count; ++i) {
        const Bytes one = chunk(i);
        head.insert(head.end(), one.begin(), one.end());
    }
    return head;
}

// A 1-pixel-wide IMAG of `lines` lines whose colour table list has an entry for every line,
// none changing a colour.
Bytes ImagWithLineTables(uint32_t lines) {
    Bytes vdl;
    testing::AppendTag(vdl, "VDL ");
    testing::AppendBE32(vdl, 8 + 4 + 16 * lines);
    testing::AppendBE32(vdl, lines);
    const Bytes entry = Join({Be32(0x00200001), Bytes(12, 0)});  // one line, no colour words
    return Repeated(Join({Imag(1, lines, 2 * std::size_t{lines}), vdl}), lines, [&](uint32_t) { return entry; });
}

Bytes HugeCel() {
    testing::CelSpec spec;
    spec.width = 0x7FFFFFFF;
    spec.height = 0x7FFFFFFF;
    spec.flags = testing::kPreambleInCcb;
    spec.pre0 = testing::DepthCode(16) | testing::kUncoded;
    spec.pixels = Bytes(64, 0);
    return testing::BuildCel(spec);
}

struct Hostile {
    const char* name;
    Bytes bytes;
    // The command the claim was made for, and what it says about it.
    const char* command;
    const char* says;
    uint64_t sparseSize = 0;  // grown to this many bytes, all holes, when not 0
    const char* notRun = "";  // a command this file still drives past the bounds
};

std::vector<Hostile> HostileFiles() {
    std::vector<Hostile> files;
    Bytes strips = testing::FilmHeader(23170, 23170, 5);
    while (strips.size() < 804) strips = Join({strips, testing::FilmFrame(testing::CvidFrame(0, {}))});
    files.push_back({"film_without_strips", strips, "frames", "is larger than 4096 x 4096"});
    files.push_back({"cel_huge", HugeCel(), "convert", "not a picture"});
    files.push_back({"imag_huge", Imag(0x7FFF, 0x7FFF, 16), "convert", "not a picture"});
    files.push_back({"imag_short_pixels", Imag(4096, 4096, 16), "convert", "not a picture"});
    files.push_back({"anim_huge_cel", testing::AnimFile(0x7FFFFFFF, 0x7FFFFFFF, 2), "frames", "over 1,000,000 pixels"});
    files.push_back({"anim_many_frames", testing::AnimFile(1, 1, 150'000), "frames", "more than 100000 frames"});
    Bytes sanm = Join({Sanm(0, "AHDR", Join({Be32(0), Be32(3), Be32(50'000'000), Be32(0x7FFFFFFF)})),
                       SanmCcb(0x7FFFFFFF, 0x7FFFFFFF), SanmFrame(), SanmFrame()});
    files.push_back({"sanm_huge", sanm, "frames", "over 1,000,000 pixels"});
    files.push_back({"join_huge_total", JoinHead(0xFFFFFFF0, Bytes(16, 0)), "frames", "a join element of 4294967280 bytes"});
    files.push_back({"sound_absurd_header",
                     Join({testing::SoundHeader(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, "SDX2"),
                           testing::SampleChunk(0, Bytes(16, 0), 0, 0xFFFFFFFF)}),
                     "audio", "4294967295 Hz is not usable"});
    files.push_back({"sound_huge_count", Join({testing::SoundHeader(44100, 2, 16, ""),
                                               testing::SampleChunk(0, Bytes(16, 0), 0, 0x7FFFFFF0)}),
                     "audio", "claims 2147483632 bytes but holds 16"});
    files.push_back({"aiff_huge_count",
                     testing::AiffFile("AIFF", {testing::CommChunk(8, 0xFFFFFFFF, 16, testing::Extended(384000)),
                                                testing::SsndChunk(Bytes(16, 0))}),
                     "audio", "holds 1 of 4294967295 frames"});
    // 4000 members that are all the same 64 KiB: 250 MiB extracted from 112 KiB.
    std::vector<testing::BigEntry> same(4000, {0, 64 << 10, 16 + 12 * 4000});
    Bytes big = testing::BigHeader(same);
    big.resize(big.size() + (64 << 10), 0x5A);
    files.push_back({"big_same_bytes", big, "extract", "possible zip bomb"});
    Bytes sparse;
    testing::PutBE32(sparse, 10'000'000);
    sparse.resize(16, 0);
    files.push_back({"big_sparse", sparse, "info", "BIG archive, 10000000 members", 16 + 12 * uint64_t{10'000'000},
                     // Ten million members are ten million files: refused where the file
                     // system has no room for them, else minutes of work that the output needs.
                     "extract"});
    files.push_back({"sanm_channel_headers", Repeated({}, 120'000, [](uint32_t channel) {
                         return Sanm(channel, "AHDR", Join({Be32(0), Be32(3), Be32(1), Be32(1)}));
                     }),
                     "frames", "257 animation channels"});
    files.push_back({"join_open_pieces", Repeated({}, 100'000, [](uint32_t channel) {
                         return StreamChunk("JOIN", Join({Be32(0), Be32(channel), Tag("IMAG"), Tag("JHDR"), Be32(2),
                                                          Be32(0), Be32(0), Be32(1), Bytes{1}}));
                     }),
                     "frames", "more than 256 join elements open at once"});
    files.push_back({"imag_line_tables", ImagWithLineTables(500'000), "info", "IMAG 1x500000"});
    files.push_back({"aiff_slow_rate",
                     testing::AiffFile("AIFF", {testing::CommChunk(1, 4, 16, testing::Extended(10)),
                                                testing::SsndChunk(Bytes(8, 0))}),
                     "audio", "16-bit 10 Hz mono"});
    // 60,000 frames of 4096 x 4096 would be 4 TB of BMP files. Its first frame alone is a
    // 64 MiB picture, more than convert may write here.
    const Bytes blank = testing::FilmFrame(testing::CvidFrame(0, {}));
    files.push_back({"film_empty_frames",
                     Repeated(Join({testing::FilmHeader(4096, 4096, 60'000),
                                    testing::FilmFrame(testing::GreyFrame(4096, 4, 10))}),
                              59'999, [&](uint32_t) { return blank; }),
                     "frames", "60000 frames of 4096 x 4096: needs", 0, "convert"});
    files.push_back({"film_far_apart",
                     Join({testing::FilmHeader(8, 4, 2), testing::TimedFrame(0, testing::GreyFrame(8, 4, 10)),
                           testing::TimedFrame(11'983'696, testing::GreyFrame(8, 4, 20))}),
                     "info", "STREAM 8x4, cvid, 2 frames"});
    return files;
}

// Ordinary files, one per command, for the program's ordinary address space.
Bytes OrdinaryFile(const std::string& command) {
    if (command == "convert" || command == "info") return testing::RedBlueCel();
    if (command == "extract") return testing::BigArchive({Bytes(100, 1), Bytes(50, 2)});
    return Join({testing::FilmHeader(8, 4, 2), testing::SoundHeader(22050, 1, 16, "SDX2"),
                 testing::TimedFrame(0, testing::GreyFrame(8, 4, 10)), testing::SampleChunk(1, Bytes(64, 2)),
                 testing::TimedFrame(8, testing::GreyFrame(8, 4, 20))});
}

TEST(CliBounds, HostileFilesCostLittleMemoryTimeAndDisk) {
    testing::TempDir dir;
    std::map<std::string, uint64_t> addressSpace;
    for (const std::string& command : Commands()) {
        if (!kCapAddressSpace) break;
        const fs::path folder = dir.path() / ("ordinary_" + command);
        fs::create_directory(folder);
        const std::string input = dir.Write(folder.filename().string() + "/in", OrdinaryFile(command));
        const uint64_t peak = PeakAddressSpace(folder, Args(command, input));
        ASSERT_NE(peak, 0u) << command << ": the ordinary run failed or could not be traced: "
                            << Text(folder.string() + ".err");
        addressSpace[command] = peak + kAllowance;
    }
    for (const Hostile& file : HostileFiles()) {
        for (const std::string& command : Commands()) {
            if (command == file.notRun) continue;
            // Muxing 60,000 frames takes the unoptimised sanitizer build minutes of processor
            // time; the release run holds this file's bound.
            if (!kCapAddressSpace && command == "movie" && std::string(file.name) == "film_empty_frames") continue;
            const std::string name = std::string(file.name) + "_" + command;
            SCOPED_TRACE(name);
            const fs::path folder = dir.path() / name;
            fs::create_directory(folder);
            const std::string input = dir.Write(name + "/" + file.name, file.bytes);
            if (file.sparseSize != 0) fs::resize_file(input, file.sparseSize);
            const uint64_t megabytes = (fs::file_size(input) + 999'999) / 1'000'000;
            const Outcome run = Finish(folder, Start(folder, Args(command, input), addressSpace[command],
                                                 kSlack * (megabytes + 1), false));
            EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal << " after " << run.cpuSeconds << " s";
            EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << ": " << run.err;
            // Memory refused under the cap counts as taken.
            EXPECT_EQ(run.err.find("memory"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("bad_alloc"), std::string::npos) << run.err;
            if (run.status != 0) {
                EXPECT_NE(run.err.find(file.name), std::string::npos) << run.err;
            }
            EXPECT_LE(BytesWritten(folder, input), kLargestOutput);
            if (command == file.command) {
                EXPECT_NE((run.out + run.err).find(file.says), std::string::npos) << run.out << run.err;
            }
            fs::remove_all(folder);
        }
    }
}

// --- disc images -----------------------------------------------------------------------

// 2000 one-byte files, each then made to cover the whole image: unpacked as they claim,
// 2000 copies of it.
Bytes FilesCoveringTheImage() {
    std::vector<testing::OperaNode> files;
    for (int i = 0; i < 2000; ++i) files.push_back(testing::OperaNode::File("f" + std::to_string(i), {1}));
    testing::OperaImage image = testing::BuildOperaImage(files);
    const auto blocks = static_cast<uint32_t>(image.bytes.size() / 2048);
    for (int i = 0; i < 2000; ++i) {
        const std::size_t record = image.records.at("f" + std::to_string(i));
        testing::PutBe32(image.bytes, record + testing::kRecordBlockCount, blocks);
        testing::PutBe32(image.bytes, record + testing::kRecordByteCount, blocks * 2048);
        testing::PutBe32(image.bytes, record + testing::kRecordAvatars, 0);
    }
    return image.bytes;
}

std::vector<std::vector<std::string>> DiscCommands(const std::string& image) {
    return {{"ls", "-R", image}, {"info", image}, {"unpack", "-o", "out", image},
            {"convert", "-r", "-j", "1", "-o", "out", image}};
}

TEST(CliBounds, HostileDiscImagesCostLittleMemoryTimeAndDisk) {
    testing::TempDir dir;
    const fs::path ordinaryFolder = dir.path() / "ordinary";
    fs::create_directory(ordinaryFolder);
    const std::string ordinary = dir.Write(
        "ordinary/in.iso",
        testing::BuildOperaImage({testing::OperaNode::Folder("F", {testing::OperaNode::File("a.cel", testing::RedBlueCel())})})
            .bytes);
    std::map<std::string, uint64_t> addressSpace;
    for (const std::vector<std::string>& args : DiscCommands(ordinary)) {
        if (!kCapAddressSpace) break;
        const uint64_t peak = PeakAddressSpace(ordinaryFolder, args);
        ASSERT_NE(peak, 0u) << args[0] << ": the ordinary run failed or could not be traced: "
                            << Text(ordinaryFolder.string() + ".err");
        addressSpace[args[0]] = peak + kAllowance;
        fs::remove_all(ordinaryFolder / "out");
    }
    const struct {
        const char* name;
        Bytes bytes;
        const char* says;  // by every command but a listing, when `listed`
        bool listed;
    } images[] = {
        {"shared_chain.iso", testing::SharedChainImage(100, 104'857).bytes, "more than twice the image", false},
        {"covering_files.iso", FilesCoveringTheImage(), "share bytes of the image", true},
    };
    for (const auto& image : images) {
        for (std::vector<std::string> args : DiscCommands(image.name)) {
            const std::string name = std::string(image.name) + "_" + args[0];
            SCOPED_TRACE(name);
            const fs::path folder = dir.path() / name;
            fs::create_directory(folder);
            const std::string input = dir.Write(name + "/" + image.name, image.bytes);
            args.back() = input;
            const uint64_t megabytes = (fs::file_size(input) + 999'999) / 1'000'000;
            const Outcome run =
                Finish(folder, Start(folder, args, addressSpace[args[0]], kSlack * (megabytes + 1), false));
            EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal << " after " << run.cpuSeconds << " s";
            EXPECT_EQ(run.err.find("bad_alloc"), std::string::npos) << run.err;
            EXPECT_LE(BytesWritten(folder, input), kLargestOutput);
            // One warning for each folder read, not one for each block.
            EXPECT_LT(std::count(run.err.begin(), run.err.end(), '\n'), 10) << run.err;
            if (image.listed && args[0] == "ls") {
                EXPECT_EQ(run.status, 0) << run.err;
            } else {
                EXPECT_EQ(run.status, 1) << run.err;
                EXPECT_NE(run.err.find(image.says), std::string::npos) << run.err;
            }
            fs::remove_all(folder);
        }
    }
}

}  // namespace
}  // namespace tarnwick
