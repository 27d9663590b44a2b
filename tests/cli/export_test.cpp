// `export` of the sample disc and of bad inputs, run as a user runs it, and checked against
// what the other commands, FFmpeg, libFLAC, Python and a browser make of its files.

#include <FLAC/stream_decoder.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "archive/big_builder.h"
#include "cli/cli_run.h"
#include "core/png.h"
#include "disc/opera_builder.h"
#include "load/frame_sequence.h"
#include "service/export_manifest.h"
#include "support/ffmpeg_tools.h"
#include "support/shell_quote.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::ReadAll;
using testing::RunCli;
using testing::ShellQuote;
using testing::TempDir;

std::string Text(const fs::path& path) {
    const std::vector<uint8_t> bytes = ReadAll(path);
    return {bytes.begin(), bytes.end()};
}

// Runs a command through the shell and returns what it wrote to standard output, binary data
// included. The exit status is not kept, and a pipe that cannot be opened gives an empty string,
// so a caller must test the text itself. Paths in the command need ShellQuote.
std::string Output(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return out;
    char buffer[4096];
    // Appends the number of bytes read, not up to a zero byte, and stops when fread returns 0.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, got);
    return out;
}

// The samples of a FLAC file as libFLAC decodes them, channels interleaved.
struct FlacSound {
    std::vector<int16_t> samples;
    unsigned rate = 0, channels = 0;
    // Stays false unless the decoder opens the file and reaches the end of its stream, so a caller
    // should test it before trusting the samples.
    bool ok = false;
};

FlacSound DecodeFlac(const std::string& path) {
    FlacSound sound;
    std::unique_ptr<FLAC__StreamDecoder, void (*)(FLAC__StreamDecoder*)> decoder(FLAC__stream_decoder_new(),
                                                                                 FLAC__stream_decoder_delete);
    // A lambda without captures converts to the plain function pointer libFLAC takes, so the
    // result is reached through the client pointer.
    const auto write = [](const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[],
                          void* client) {
        auto* out = static_cast<FlacSound*>(client);
        out->rate = frame->header.sample_rate;
        out->channels = frame->header.channels;
        // libFLAC hands over one array per channel. Taking sample i of each channel in turn gives
        // the order a WAV file has: left 0, right 0, left 1, right 1. The cast to int16_t expects
        // sounds of at most 16 bits.
        for (unsigned i = 0; i < frame->header.blocksize; ++i)
            for (unsigned c = 0; c < frame->header.channels; ++c) out->samples.push_back(static_cast<int16_t>(buffer[c][i]));
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    // libFLAC refuses to set up a decoder without an error callback.
    const auto error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};
    if (FLAC__stream_decoder_init_file(decoder.get(), path.c_str(), write, nullptr, error, &sound) !=
        FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return sound;
    // The state is asked for as well as the call's result, so that stopping anywhere but at the
    // end of the stream does not count as success.
    sound.ok = FLAC__stream_decoder_process_until_end_of_stream(decoder.get()) &&
               FLAC__stream_decoder_get_state(decoder.get()) == FLAC__STREAM_DECODER_END_OF_STREAM;
    return sound;
}

std::vector<int16_t> WavSamples(const fs::path& wav) {
    const std::vector<uint8_t> bytes = ReadAll(wav);
    std::vector<int16_t> samples;
    // Skips the 44-byte header of a plain PCM WAV and joins little-endian pairs: 0x34 0x12 is
    // 0x1234, and 0xFF 0xFF becomes -1 through the cast. The test on i + 1 leaves out an odd last
    // byte.
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) samples.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
    return samples;
}

// RGBA frames as FFmpeg decodes them, each `width` x `height`.
std::vector<std::vector<uint8_t>> FfmpegRgbaFrames(const std::string& input, std::size_t frameBytes) {
    // Passthrough keeps FFmpeg from repeating or dropping frames to reach a steady rate, so what
    // it writes can be counted against the frames in the file.
    const std::string raw =
        Output("ffmpeg -v error -nostdin -i " + ShellQuote(input) + " -fps_mode passthrough -f rawvideo -pix_fmt rgba -");
    std::vector<std::vector<uint8_t>> frames;
    // Cuts the raw stream into frames, 320 * 240 * 4 = 307200 bytes each for a 320x240 picture. A
    // frame size of 0 would never advance, so it yields no frames, and an incomplete frame at the
    // end is dropped.
    for (std::size_t at = 0; frameBytes && at + frameBytes <= raw.size(); at += frameBytes)
        frames.emplace_back(raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
    return frames;
}

// Colours compared where they are drawn; an undrawn pixel only by being undrawn.
bool SamePixels(const std::vector<uint8_t>& rgba, const Picture& picture) {
    // Comparing the lengths first keeps the indexing below within the decoded frame.
    if (rgba.size() != static_cast<std::size_t>(picture.pixelCount()) * 4) return false;
    const auto* words = picture.pixels();
    for (int64_t i = 0; i < picture.pixelCount(); ++i) {
        // A picture's word holds red in its low byte, then green, then blue. A top byte of 0xFF
        // marks an undrawn pixel, so alpha must be 0 at exactly those pixels, and the colour
        // stored under them is ignored.
        const uint32_t w = words[i];
        const uint8_t* p = &rgba[static_cast<std::size_t>(i) * 4];
        const bool undrawn = (w >> 24) == 0xFF;
        if ((p[3] == 0) != undrawn) return false;
        if (!undrawn && (p[0] != (w & 0xFF) || p[1] != ((w >> 8) & 0xFF) || p[2] != ((w >> 16) & 0xFF))) return false;
    }
    return true;
}

// One export of the whole disc serves all the tests of this fixture. They share its output folder,
// so a test that puts a file there has to remove it again, and any other run needs a folder of its
// own.
class ExportSampler : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        chd_ = testing::SampleDiscPath("Sampler.chd");
        // Without the disc dir_ stays null. SetUp then skips each test before its body can call
        // Out(), which dereferences dir_.
        if (chd_.empty()) return;
        dir_ = new TempDir;
        // Out() reads dir_, so the folder must exist before the arguments are put together. The
        // result is kept and judged in SetUp.
        first_ = RunCli(*dir_, {"export", chd_, "-o", Out().string(), "-j", "2"});
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (chd_.empty()) GTEST_SKIP() << "the sample disc is not beside the project";
        // A fatal failure in SetUp keeps the test's body from running, so one failed export is not
        // followed by errors about files it never wrote.
        ASSERT_EQ(first_.status, 0) << first_.err;
    }
    static fs::path Out() { return dir_->path() / "out"; }
    static std::map<std::string, ExportedFile> Rows() { return ReadManifestCsv((Out() / "manifest.csv").string()); }

    static inline std::string chd_;
    static inline TempDir* dir_ = nullptr;
    static inline CliRun first_;
};

// Unpacks the disc separately and uses those files as the measure for the export's manifest and
// copies.
TEST_F(ExportSampler, HoldsEveryFileOfTheDiscWithHashesPythonAgreesWith) {
    TempDir scratch;
    const fs::path unpacked = scratch.path() / "unpacked";
    ASSERT_EQ(RunCli(scratch, {"unpack", chd_, "-o", unpacked.string()}).status, 0);
    const std::map<std::string, ExportedFile> rows = Rows();
    std::size_t files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(unpacked)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".wav") continue;
        ++files;
        // The path from the top of the tree, with '/' between its parts, is the key of the
        // manifest's rows.
        const std::string place = fs::relative(entry.path(), unpacked).generic_string();
        const auto row = rows.find(place);
        ASSERT_NE(row, rows.end()) << place;
        EXPECT_EQ(row->second.size, static_cast<int64_t>(entry.file_size())) << place;
        // Files of these three kinds are carried over as they are and must match byte for byte. A
        // file of another kind is exported in a converted form, so its row has to name at least
        // one output.
        const bool copied = row->second.kind == ExportKind::Other || row->second.kind == ExportKind::Refused ||
                            row->second.kind == ExportKind::Archive;
        if (copied) EXPECT_EQ(ReadAll(Out() / place), ReadAll(entry.path())) << place;
        else EXPECT_FALSE(row->second.outputs.empty()) << place;
    }
    // Without a lower bound an empty unpacked folder would pass the loop unchecked.
    EXPECT_GT(files, 100u);
    // Python's own CRC32 and SHA-1 of the unpacked files, row by row.
    const std::string script = scratch.Write("hash.py", {});
    // Rows of kind "track" and rows with no file of that path in the unpacked tree are passed
    // over. The CRC is compared as text, so the manifest must write eight lower-case hex digits
    // with leading zeros.
    std::ofstream(script) << "import csv, hashlib, sys, zlib, os\n"
                             "bad = 0\n"
                             "for row in csv.DictReader(open(sys.argv[1], newline='')):\n"
                             "    p = os.path.join(sys.argv[2], row['path'])\n"
                             "    if row['kind'] == 'track' or not os.path.isfile(p): continue\n"
                             "    data = open(p, 'rb').read()\n"
                             "    if '%08x' % zlib.crc32(data) != row['crc32'] or hashlib.sha1(data).hexdigest() != row['sha1']:\n"
                             "        bad += 1; print(row['path'])\n"
                             "print('bad', bad)\n";
    // The whole output has to match. A mismatch would put a path before the last line, and a
    // script that failed would not print that line.
    EXPECT_EQ(Output("python3 " + ShellQuote(script) + " " + ShellQuote((Out() / "manifest.csv").string()) + " " +
                     ShellQuote(unpacked.string())),
              "bad 0\n");
    // The disc's facts head the manifest.
    const std::string json = Text(Out() / "manifest.json");
    EXPECT_NE(json.find("\"volume name\""), std::string::npos);
    EXPECT_NE(json.find("\"info\": \"3DO disc"), std::string::npos);
}

// Makes each picture and sound a second time through the single-purpose commands and expects
// export to agree with them.
TEST_F(ExportSampler, PicturesAndSoundsMatchWhatConvertAndAudioWrite) {
    TempDir scratch;
    const fs::path converted = scratch.path() / "converted";
    ASSERT_EQ(RunCli(scratch, {"convert", "-r", "-f", "png", "-o", converted.string(), chd_}).status, 0);
    int pictures = 0, sounds = 0;
    for (const auto& [place, row] : Rows()) {
        if (row.kind == ExportKind::Picture) {
            ++pictures;
            // Both commands add ".png" to the file's full name, so the two trees line up and the
            // PNG files can be compared as bytes.
            EXPECT_EQ(ReadAll(Out() / (place + ".png")), ReadAll(converted / (place + ".png"))) << place;
        } else if (row.kind == ExportKind::Sound) {
            ++sounds;
            const fs::path wav = scratch.path() / "sound.wav";
            // Each sound overwrites the same scratch WAV, which is read back before the loop goes
            // on.
            ASSERT_EQ(RunCli(scratch, {"audio", "-o", wav.string(), chd_ + ":/" + place}).status, 0) << place;
            const FlacSound flac = DecodeFlac((Out() / (place + ".flac")).string());
            ASSERT_TRUE(flac.ok) << place;
            // FLAC is lossless, so every sample must be equal and no tolerance is needed.
            EXPECT_EQ(flac.samples, WavSamples(wav)) << place;
        }
    }
    // The loop passes when it meets no pictures or sounds, so these lower bounds prove that it had
    // some to compare.
    EXPECT_GE(pictures, 8);
    EXPECT_GE(sounds, 3);
}

TEST_F(ExportSampler, AnimationsReadBackFrameByFrameWithTheirTimes) {
    if (!testing::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir scratch;
    ASSERT_EQ(RunCli(scratch, {"unpack", chd_, "-o", (scratch.path() / "u").string()}).status, 0);
    std::size_t animations = 0;
    for (const auto& [place, row] : Rows()) {
        if (row.kind != ExportKind::Animation) continue;
        // Reads the source file with the loader itself, which gives the frames and durations that
        // the exported animation is held to.
        Result<FrameSequences> sequences = OpenFrameSequences((scratch.path() / "u" / place).string());
        ASSERT_TRUE(sequences) << place;
        // One file can hold several sequences. Each has its own output, in the same order, so the
        // index s serves both lists.
        ASSERT_EQ(row.outputs.size(), sequences->size()) << place;
        for (std::size_t s = 0; s < sequences->size(); ++s, ++animations) {
            FrameSequence& sequence = *(*sequences)[s];
            const std::string apng = (Out() / row.outputs[s]).string();
            std::vector<Frame> frames;
            for (std::size_t k = 0; k < sequence.FrameCount(); ++k) frames.push_back(sequence.Next().value());
            // The size of the first frame is used to cut up the whole stream, so the frames of a
            // sequence are expected to share one size.
            const std::vector<std::vector<uint8_t>> decoded =
                FfmpegRgbaFrames(apng, static_cast<std::size_t>(frames.front().picture.pixelCount()) * 4);
            ASSERT_EQ(decoded.size(), frames.size()) << apng;
            const std::vector<double> times = testing::FfprobePacketTimes(scratch, apng, "v:0");
            ASSERT_EQ(times.size(), frames.size()) << apng;
            // A frame starts where the durations before it end, and a duration under 1 ms counts
            // as 1 ms. Frames of 100, 0 and 50 ms thus start at 0, 0.100 and 0.101 s. The
            // tolerance of 1.5 ms leaves room for times rounded to a millisecond.
            double at = 0;
            for (std::size_t k = 0; k < frames.size(); ++k) {
                EXPECT_TRUE(SamePixels(decoded[k], frames[k].picture)) << apng << " frame " << k;
                EXPECT_NEAR(times[k], at, 0.0015) << apng << " frame " << k;
                at += std::max(frames[k].milliseconds, 1) / 1000.0;
            }
        }
    }
    EXPECT_GE(animations, 5u);
}

TEST_F(ExportSampler, FilmsHoldTheMovieCommandsFramesAndSoundAndAWebVersion) {
    if (!testing::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    int films = 0;
    for (const auto& [place, row] : Rows()) {
        if (row.kind != ExportKind::Film) continue;
        ++films;
        TempDir scratch;
        const std::string movie = (scratch.path() / "movie.mkv").string();
        ASSERT_EQ(RunCli(scratch, {"movie", "-o", movie, chd_ + ":/" + place}).status, 0) << place;
        const std::string exported = (Out() / (place + ".mkv")).string();
        // The decoded frames and samples are compared, not the two files, so a difference in the
        // container does not matter.
        EXPECT_EQ(testing::FfmpegRgbFrames(scratch, exported), testing::FfmpegRgbFrames(scratch, movie)) << place;
        EXPECT_EQ(testing::FfmpegSamples(scratch, exported), testing::FfmpegSamples(scratch, movie)) << place;
        const std::string web = (Out() / (place + ".webm")).string();
        EXPECT_EQ(testing::ProbeValue(testing::FfprobeStream(scratch, web, "v:0", "codec_name"), "codec_name"), "vp9");
        // The web version is held to its codec and its number of frames, not to its pixels. The
        // last argument asks for frames that were really read, in place of a count taken from the
        // header.
        EXPECT_EQ(testing::FfprobeStream(scratch, web, "v:0", "nb_read_frames", true),
                  testing::FfprobeStream(scratch, exported, "v:0", "nb_read_frames", true))
            << place;
    }
    EXPECT_GE(films, 2);
}

TEST_F(ExportSampler, ASecondRunGivesTheSameManifestAndResumeKeepsTheOutputs) {
    TempDir scratch;
    const std::string manifest = Text(Out() / "manifest.json");
    const fs::path again = scratch.path() / "again";
    // This run goes to another folder and with other options, so the manifest must not depend on
    // where it is written.
    ASSERT_EQ(RunCli(scratch, {"export", "--no-web", "-q", chd_, "-o", again.string()}).status, 0);
    // The WebM files are the one difference between the two runs' rows.
    std::string withoutWeb = manifest;
    // Cuts each WebM entry out of its list, from the comma before it to its closing quote, 6
    // characters from the dot: "a.mkv", "a.webm" becomes "a.mkv". This needs the WebM to follow
    // another output in the list. The text shrinks on each pass, so the loop ends.
    for (std::size_t at; (at = withoutWeb.find(".webm\"")) != std::string::npos;) {
        const std::size_t start = withoutWeb.rfind(", \"", at);
        withoutWeb.erase(start, at + 6 - start);
    }
    EXPECT_EQ(Text(again / "manifest.json"), withoutWeb);
    const fs::file_time_type before = fs::last_write_time(again / "Art" / "3do_logo_unpacked.cel.png");
    // Repeats --no-web, so that the resumed run has the same outputs to account for as the run it
    // continues.
    const CliRun resumed = RunCli(scratch, {"export", "--no-web", "--resume", chd_, "-o", again.string()});
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(Text(again / "manifest.json"), withoutWeb);
    // An unchanged write time shows that the picture was kept; a file written again with the same
    // bytes would pass a comparison of contents.
    EXPECT_EQ(fs::last_write_time(again / "Art" / "3do_logo_unpacked.cel.png"), before);
}

// Each track's size and digests as a split BIN/CUE holds it, the pregap with the track after
// it: Python's over the ranges of the one Sampler.bin, whichever form of the disc is exported.
TEST_F(ExportSampler, TracksHashAsTheirOwnBinFilesWhateverTheImageForm) {
    TempDir scratch;
    const std::string script = scratch.Write("tracks.py", {});
    // The script has two modes that print the same four fields, so their outputs can be compared
    // as text. "bin" cuts the file after 3570 data sectors of 2352 bytes, at byte 8,396,640, and
    // hashes as many parts as asked for; "csv" prints the manifest's "disc track" rows.
    std::ofstream(script) << "import csv, hashlib, sys, zlib\n"
                             "if sys.argv[1] == 'bin':\n"
                             "    data = open(sys.argv[2], 'rb').read(); cut = 3570 * 2352\n"
                             "    for n, part in ((1, data[:cut]), (2, data[cut:]))[:int(sys.argv[3])]:\n"
                             "        print(sys.argv[4] + ' (Track %02d).bin' % n, len(part), '%08x' % zlib.crc32(part),\n"
                             "              hashlib.sha1(part).hexdigest())\n"
                             "else:\n"
                             "    for row in csv.DictReader(open(sys.argv[2], newline='')):\n"
                             "        if row['kind'] == 'disc track': print(row['path'], row['size'], row['crc32'], row['sha1'])\n";
    const std::string bin = testing::SampleDiscPath("Sampler.bin");
    ASSERT_FALSE(bin.empty());
    const auto expected = [&](int tracks, const std::string& stem) {
        return Output("python3 " + ShellQuote(script) + " bin " + ShellQuote(bin) + " " + std::to_string(tracks) + " " +
                      ShellQuote(stem));
    };
    const auto listed = [&](const fs::path& csv) {
        return Output("python3 " + ShellQuote(script) + " csv " + ShellQuote(csv.string()));
    };
    // The CHD's whole export, then the cue sheet and the ISO (its raw sectors made) by a folder.
    EXPECT_EQ(listed(Out() / "manifest.csv"), expected(2, "Sampler"));
    EXPECT_NE(Text(Out() / "manifest.json").find("\"tracks\": [\n      {\"number\": 1, \"type\": \"data\""), std::string::npos);
    // The ISO holds the data track alone, so one row is expected of it and two of the cue sheet.
    const struct {
        const char* image;
        int tracks;
    } forms[] = {{"Sampler.cue", 2}, {"Sampler.iso", 1}};
    for (const auto& form : forms) {
        const fs::path out = scratch.path() / form.image;
        const std::string image = testing::SampleDiscPath(form.image);
        // Only the folder /Art is exported, yet the track rows must still cover the whole tracks.
        const CliRun run = RunCli(scratch, {"export", "--no-web", "-q", image + ":/Art", "-o", out.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(listed(out / "manifest.csv"), expected(form.tracks, "Sampler")) << form.image;
    }
    const std::string both = expected(2, "Sampler");
    // If Python failed, both sides of the comparisons above would be empty and equal. Two lines
    // here prove that there were hashes to compare.
    EXPECT_EQ(std::count(both.begin(), both.end(), '\n'), 2) << both;
}

// Loads the exported pages in a real browser and counts the pictures and media that do not load.
TEST_F(ExportSampler, PagesLoadEveryPictureAndMediaInABrowser) {
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
    // The pages hold no script: a page of the test's own shows each of them in a frame, all
    // on top of one another so that every lazy picture is in view, and writes what loaded.
    std::string frames;
    int pages = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Out())) {
        if (entry.path().filename() != "index.html") continue;
        ++pages;
        const std::string page = Text(entry.path());
        // The pages must work from a folder on disk, so they may hold neither a script nor an
        // address on the web.
        EXPECT_EQ(page.find("<script"), std::string::npos) << entry.path();
        EXPECT_EQ(page.find("http"), std::string::npos) << entry.path();
        frames += "<iframe style=\"position:absolute;top:0;left:0\" width=\"1400\" height=\"8000\" src=\"" +
                  fs::relative(entry.path(), Out()).generic_string() + "\"></iframe>\n";
    }
    // The check page has to lie in the export's own folder, because the frames name their pages
    // relative to it.
    const fs::path check = Out() / "browser-check.html";
    // Five seconds after loading, the script goes through every frame's document. A picture is bad
    // if it is incomplete or has no width, a video or sound if its duration is not above 0, which
    // also catches NaN. The result reads "42 bad", followed by the address of each one that
    // failed.
    std::ofstream(check) << "<!DOCTYPE html><html><body>" << frames
                         << "<script>window.addEventListener('load',()=>setTimeout(()=>{let n=0,bad=[];"
                            "for(const f of document.querySelectorAll('iframe')){const d=f.contentDocument;"
                            "for(const i of d.images){++n;if(!i.complete||i.naturalWidth==0)bad.push(i.src);}"
                            "for(const m of d.querySelectorAll('video,audio')){++n;if(!(m.duration>0))bad.push(m.src);}}"
                            "const p=document.createElement('pre');p.id='result';p.textContent=n+' bad'+bad.map(b=>' '+b).join('');"
                            "document.body.appendChild(p);},5000));</script></body></html>";
    // Browsers treat local files as separate origins, so the page needs the file access flag to
    // look into its frames. The virtual time budget of 30 s outlasts the script's 5 s wait, so the
    // result is in the document when it is dumped.
    const std::string dom = Output("chromium --headless --disable-gpu --no-sandbox --allow-file-access-from-files "
                                   "--window-size=1400,8000 --virtual-time-budget=30000 --dump-dom " +
                                   ShellQuote("file://" + check.string()) + " 2>/dev/null");
    // Removed before the first ASSERT, which could leave the test early and the page behind in the
    // folder the other tests share.
    fs::remove(check);
    const std::size_t at = dom.find("<pre id=\"result\">");
    ASSERT_NE(at, std::string::npos) << dom.substr(0, 2000);
    // 17 is the length of the opening tag, so the text between the two tags is left.
    const std::string result = dom.substr(at + 17, dom.find("</pre>", at) - at - 17);
    // atoi stops at the space after the number, so this reads how many items the script looked at.
    EXPECT_GT(std::atoi(result.c_str()), 20) << result;
    // From " bad" on there must be nothing more, since each failed item would add its address.
    EXPECT_EQ(result.substr(result.find(" bad")), " bad") << result;
    EXPECT_GT(pages, 5);
}

TEST(ExportBadInput, RefusedFilesAreCopiedFullDisksAndInnerOutputsRefused) {
    TempDir dir;
    const fs::path source = dir.path() / "src";
    fs::create_directories(source / "sub");
    const std::string cel = testing::SamplePath("Cockpit.cel");
    if (cel.empty()) GTEST_SKIP() << "the samples are not beside the project";
    fs::copy_file(cel, source / "a.cel");
    // A CEL header whose pixel data is cut off: the reader refuses it.
    std::vector<uint8_t> broken = ReadAll(cel);
    // 100 bytes keep the start of the file and cut off the rest, while the name still says it is a
    // cel.
    broken.resize(100);
    dir.Write("src/sub/broken.cel", broken);
    fs::copy_file(cel, source / "sub" / "z.cel");
    // Enough to fill the small disk below.
    dir.Write("src/big.bin", std::vector<uint8_t>(200'000, 7));
    // An archive's members are exported by the same rules, under its name.
    dir.Write("src/pack.big", testing::BigArchive({ReadAll(cel), testing::Pattern(300, 1)}));
    CliRun run = RunCli(dir, {"export", "-q", source.string(), "-o", (dir.path() / "out").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, ExportedFile> rows = ReadManifestCsv((dir.path() / "out" / "manifest.csv").string());
    // Counted before the lookups below, because operator[] on a map would itself add a row for a
    // missing name.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows["pack.big"].kind, ExportKind::Archive);
    EXPECT_EQ(rows["pack.big.files/0.big"].kind, ExportKind::Picture);
    // The archive's first member is the same cel as a.cel, so both ways through the export must
    // give the same PNG.
    EXPECT_EQ(ReadAll(dir.path() / "out" / "pack.big.files" / "0.big.png"), ReadAll(dir.path() / "out" / "a.cel.png"));
    EXPECT_EQ(ReadAll(dir.path() / "out" / "pack.big.files" / "1.big"), testing::Pattern(300, 1));
    // The archive is copied whole as well as having its members exported.
    EXPECT_EQ(ReadAll(dir.path() / "out" / "pack.big"), ReadAll(source / "pack.big"));
    EXPECT_EQ(rows["sub/broken.cel"].kind, ExportKind::Refused);
    // A refused file is still copied unchanged, and its row has to say why it was not converted.
    EXPECT_FALSE(rows["sub/broken.cel"].copiedWhy.empty());
    EXPECT_EQ(ReadAll(dir.path() / "out" / "sub" / "broken.cel"), broken);
    // One refused file must not end the run or spoil its neighbours in the same folder.
    EXPECT_TRUE(fs::exists(dir.path() / "out" / "sub" / "z.cel.png"));

    // An output folder inside the source would export itself.
    run = RunCli(dir, {"export", source.string(), "-o", (source / "inner").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("inside"), std::string::npos) << run.err;
    // The refusal comes before anything is created, so the source folder stays as it was.
    EXPECT_FALSE(fs::exists(source / "inner"));

    // A disk that fills up: the run stops with an error and leaves no half-written file.
    const fs::path small = dir.path() / "small";
    fs::create_directories(small);
    // The disk's 48 KiB cannot hold the 200,000 bytes of big.bin. The lambda reports by number: 10
    // for a wrong status or an error that does not mention space, 11 for a temporary or hidden
    // file left behind, 12 for an incomplete picture.
    const int status = testing::InSmallFileSystem(small, 48 * 1024, [&] {
        const CliRun full = RunCli(dir, {"export", "-q", source.string(), "-o", (small / "out").string()});
        if (full.status != 1 || full.err.find("space") == std::string::npos) return 10;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(small / "out")) {
            const std::string name = entry.path().filename().string();
            if (name.find(".tmp") != std::string::npos || name.front() == '.') return 11;
            // The picture may be absent, depending on when the disk filled, but if it is there it
            // must equal the one from the first run.
            if (name == "a.cel.png" && ReadAll(entry.path()) != ReadAll(dir.path() / "out" / "a.cel.png")) return 12;
        }
        return 0;
    });
    // A machine that cannot mount the small disk gets a skip here; the checks before this point
    // have already run.
    if (status == testing::kNoSmallFileSystem) GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace tarnwick
