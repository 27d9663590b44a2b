#include <filesystem>
#include <iostream>

#include "cli/command.h"
#include "cli/picture_file.h"
#include "cli/output_folder.h"
#include "core/escaped_name.h"
#include "core/file_identity.h"
#include "load/frame_sequence.h"
#include "stream/film_stream.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli frames [-o DIR] [-f FORMAT] FILE\n"
    "Write every frame of FILE (a 3DO film stream, ANIM file, streamed cel animation\n"
    "or slide show) once, in file order from the first to the last, as 32-bit BMP\n"
    "files named FILE_fr_0.bmp, FILE_fr_1.bmp, ..., beside FILE or in DIR; existing\n"
    "files are replaced, whole or not at all. A streamed animation of several channels\n"
    "gives FILE_<channel>_fr_0.bmp, ... for each. A pause at a stream header and the\n"
    "return to the start after the last frame are not frames.\n"
    "\n"
    "  -o, --output=DIR     write the files into DIR (created if missing)\n"
    "  -f, --format=FORMAT  bmp (the default) or png, giving FILE_fr_0.png, ...\n"
    "      --help           show this help and exit\n"
    "\n"
    "Prints how many frames were written. A write that fails for want of space or\n"
    "permission stops the run. Exit status: 0 when every frame was written, 1 when\n"
    "FILE is not a stream, a chunk cuts the stream short, or some frame could not be\n"
    "decoded or written, 2 on a usage error.\n";

// Writes the stream's frames from the open position to the last one; false when some
// frame could not be decoded or written. A write that fails for the output's sake (no
// space, no permission) would fail for every later frame too, so the run stops there.
bool WriteFrames(FilmStream& stream, const std::string& path, const std::string& base, PictureFormat format,
                 int& written) {
    InputIdentities inputs;
    inputs.Add(path);
    bool complete = true;
    bool stopped = false;
    const auto write = [&] {
        const std::string name = base + "_fr_" + std::to_string(written) + PictureExtension(format);
        Status done = inputs.CheckTarget(name);
        if (done) done = WritePicture(format, name, stream.picture());
        if (!done) {
            std::cerr << done.error().Message() << '\n';
            complete = false;
            stopped = done.error().code != ErrorCode::Refused;
            return;
        }
        ++written;
    };
    if (!stream.pausedAtStreamHeader()) write();
    // Offsets only grow until the walk wraps back to the start.
    for (int64_t previous = stream.offset(); !stopped;) {
        const Status next = stream.Next();
        if (stream.offset() <= previous || (!next && next.error().legacyCode == 2)) break;
        previous = stream.offset();
        if (next) {
            if (!stream.pausedAtStreamHeader()) write();
        } else if (next.error().legacyCode != 4) {  // 4: a film chunk that holds no frame
            std::cerr << EscapeName(path) << ": the frame at offset " << previous << " cannot be decoded ("
                      << next.error().legacyCode << ")\n";
            complete = false;
        }
    }
    return complete;
}

// Every frame of every sequence once; false when some frame could not be decoded or written.
// As for a film, a write that fails for the output's sake stops the run.
bool WriteSequenceFrames(std::vector<std::unique_ptr<FrameSequence>>& sequences, const std::string& path,
                         const std::string& base, PictureFormat format, int& written) {
    InputIdentities inputs;
    inputs.Add(path);
    bool complete = true;
    for (const std::unique_ptr<FrameSequence>& sequence : sequences) {
        const std::string prefix = sequences.size() > 1 ? base + "_" + sequence->Label() : base;
        for (std::size_t k = 0; k < sequence->FrameCount(); ++k) {
            const Result<Frame> frame = sequence->Next();
            if (!frame) {
                std::cerr << Error(frame.error()).InFile(path).Message() << '\n';
                complete = false;
                continue;
            }
            const std::string name = prefix + "_fr_" + std::to_string(k) + PictureExtension(format);
            Status done = inputs.CheckTarget(name);
            if (done) done = WritePicture(format, name, frame->picture);
            if (!done) {
                std::cerr << done.error().Message() << '\n';
                if (done.error().code != ErrorCode::Refused) return false;
                complete = false;
                continue;
            }
            ++written;
        }
    }
    return complete;
}

}  // namespace

int RunFrames(const std::vector<std::string>& args) {
    const ParsedArgs parsed = ParseArgs(args, {{'o', "output", true}, {'f', "format", true}});
    if (!parsed.error.empty()) return UsageError("frames", parsed.error);
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (parsed.operands.size() != 1) return UsageError("frames", "expected one stream file");
    const std::string& path = parsed.operands[0];
    const std::optional<std::string> outputDir = OptionValue(parsed, 'o');
    const std::optional<PictureFormat> format = ParsePictureFormat(OptionValue(parsed, 'f').value_or("bmp"));
    if (!format) return UsageError("frames", "the format must be bmp or png");
    if (outputDir) {
        if (const Result<std::filesystem::path> made = MakeOutputFolder(*outputDir); !made) {
            std::cerr << made.error().Message() << '\n';
            return 1;
        }
    }

    const std::string base =
        outputDir ? (std::filesystem::path(*outputDir) / std::filesystem::path(path).filename()).string() : path;
    int written = 0;
    bool complete = true;
    bool cutShort = false;
    if (Result<std::vector<std::unique_ptr<FrameSequence>>> sequences = OpenFrameSequences(path)) {
        complete = WriteSequenceFrames(*sequences, path, base, *format, written);
    } else if (Result<FilmStream> stream = FilmStream::Open(path)) {
        complete = WriteFrames(*stream, path, base, *format, written);
        // A zero-size or backward chunk ended the walk early: the frames behind it were never reached.
        const std::optional<Error>& cut = stream->walkCutShort();
        if (cut) std::cerr << "warning: " << Error(*cut).InFile(path).Message() << "; the stream is cut short there\n";
        cutShort = cut.has_value();
    } else {
        std::cerr << EscapeName(path) << ": not a stream\n";
        return 1;
    }
    std::cout << written << (written == 1 ? " frame" : " frames") << " written\n";
    return complete && !cutShort ? 0 : 1;
}

}  // namespace tarnwick::cli
