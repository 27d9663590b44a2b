#include <cstring>
#include <filesystem>
#include <iostream>

#include "cli/command.h"
#include "cli/picture_file.h"
#include "cli/output_folder.h"
#include "core/escaped_name.h"
#include "core/file_identity.h"
#include "core/picdata.h"
#include "formats/cel_decoder.h"
#include "stream/chunk_walker.h"
#include "stream/stream_reader.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli frames [-o DIR] [-f FORMAT] FILE\n"
    "Write every frame of the 3DO stream FILE once, in file order from the first to\n"
    "the last, as 32-bit BMP files named FILE_fr_0.bmp, FILE_fr_1.bmp, ..., beside\n"
    "FILE or in DIR; existing files are replaced, whole or not at all. A pause at a\n"
    "stream header and the return to the start after the last frame are not frames.\n"
    "\n"
    "  -o, --output=DIR     write the files into DIR (created if missing)\n"
    "  -f, --format=FORMAT  bmp (the default) or png, giving FILE_fr_0.png, ...\n"
    "      --help           show this help and exit\n"
    "\n"
    "Prints how many frames were written. A write that fails for want of space or\n"
    "permission stops the run. Exit status: 0 when every frame was written, 1 when\n"
    "FILE is not a stream, a chunk cuts the stream short, or some frame could not be\n"
    "decoded or written, 2 on a usage error.\n";

// A walk that succeeded without a new picture stopped at a stream header.
bool AtStreamHeader() {
    char tag[4];
    return streamstate.file.ReadAt(streamstate.offset, tag, sizeof tag) == 4 &&
           std::memcmp(tag, "SHDR", 4) == 0;
}

// Writes the stream's frames from the open position to the last one; false when some
// frame could not be decoded or written. A write that fails for the output's sake (no
// space, no permission) would fail for every later frame too, so the run stops there.
bool WriteFrames(const std::string& path, const std::string& base, PictureFormat format, int& written) {
    InputIdentities inputs;
    inputs.Add(path);
    bool complete = true;
    bool stopped = false;
    const auto write = [&] {
        const std::string name = base + "_fr_" + std::to_string(written) + PictureExtension(format);
        Status done = inputs.CheckTarget(name);
        if (done) done = WritePicture(format, name, true);
        if (!done) {
            std::cerr << done.error().Message() << '\n';
            complete = false;
            stopped = done.error().code != ErrorCode::Refused;
            return;
        }
        ++written;
    };
    if (!AtStreamHeader()) write();
    // Offsets only grow until the walk wraps back to the start.
    for (int32_t previous = streamstate.offset; !stopped;) {
        const int result = NextStreamFrame();
        if (streamstate.offset <= previous || result == 2) break;
        previous = streamstate.offset;
        if (result == 0) {
            if (!AtStreamHeader()) write();
        } else if (result != 4) {  // 4: a film chunk that holds no frame
            std::cerr << EscapeName(path) << ": the frame at offset " << previous << " cannot be decoded ("
                      << result << ")\n";
            complete = false;
        }
    }
    return complete;
}

// A chunk whose size is 0 or points backwards ends the walk before the end of the file, and
// the frames behind it are never reached. Walked from where the frame walk starts.
bool WarnIfCutShort(const std::string& path, int64_t start) {
    File file = File::OpenRead(path);
    if (!file.IsOpen()) return false;
    const int64_t size = file.Size();
    ChunkWalker walker(file, size, start);
    while (walker.Next()) {
    }
    if (!walker.cutShort()) return false;
    Error cut = *walker.cutShort();
    std::cerr << "warning: " << std::move(cut).InFile(path).Message() << "; the stream is cut short there\n";
    return true;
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

    FreeCel();
    if (OpenStream(path) != 0) {
        std::cerr << EscapeName(path) << ": not a stream\n";
        return 1;
    }
    const std::string base =
        outputDir ? (std::filesystem::path(*outputDir) / std::filesystem::path(path).filename()).string() : path;
    int written = 0;
    const bool complete = WriteFrames(path, base, *format, written);
    const int64_t start = streamstate.startOffset;
    CloseStream();
    FreeCel();
    const bool cutShort = WarnIfCutShort(path, start);
    std::cout << written << (written == 1 ? " frame" : " frames") << " written\n";
    return complete && !cutShort ? 0 : 1;
}

}  // namespace tarnwick::cli
