#include <filesystem>
#include <iostream>

#include "cli/command.h"
#include "cli/picture_file.h"
#include "stream/film_stream.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli frames [-o DIR] [-f FORMAT] FILE\n"
    "Write every frame of the 3DO stream FILE once, in file order from the first to\n"
    "the last, as 32-bit BMP files named FILE_fr_0.bmp, FILE_fr_1.bmp, ..., beside\n"
    "FILE or in DIR; existing files are replaced. A pause at a stream header and the\n"
    "return to the start after the last frame are not frames.\n"
    "\n"
    "  -o, --output=DIR     write the files into DIR\n"
    "  -f, --format=FORMAT  bmp (the default) or png, giving FILE_fr_0.png, ...\n"
    "      --help           show this help and exit\n"
    "\n"
    "Prints how many frames were written. Exit status: 0 when every frame was\n"
    "written, 1 when FILE is not a stream or some frame could not be decoded or\n"
    "written, 2 on a usage error.\n";

// Writes the stream's frames from the open position to the last one; false when some
// frame could not be decoded or written.
bool WriteFrames(FilmStream& stream, const std::string& path, const std::string& base, PictureFormat format,
                 int& written) {
    bool complete = true;
    const auto write = [&] {
        const std::string name = base + "_fr_" + std::to_string(written) + PictureExtension(format);
        if (!WritePicture(format, name, stream.picture())) {
            std::cerr << name << ": cannot be written\n";
            complete = false;
            return;
        }
        ++written;
    };
    if (!stream.pausedAtStreamHeader()) write();
    // Offsets only grow until the walk wraps back to the start.
    for (int64_t previous = stream.offset();;) {
        const Status next = stream.Next();
        if (stream.offset() <= previous || (!next && next.error().legacyCode == 2)) break;
        previous = stream.offset();
        if (next) {
            if (!stream.pausedAtStreamHeader()) write();
        } else if (next.error().legacyCode != 4) {  // 4: a film chunk that holds no frame
            std::cerr << path << ": the frame at offset " << previous << " cannot be decoded ("
                      << next.error().legacyCode << ")\n";
            complete = false;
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
    if (outputDir && !std::filesystem::is_directory(*outputDir))
        return UsageError("frames", "'" + *outputDir + "' is not a directory");
    const std::optional<PictureFormat> format = ParsePictureFormat(OptionValue(parsed, 'f').value_or("bmp"));
    if (!format) return UsageError("frames", "the format must be bmp or png");

    Result<FilmStream> stream = FilmStream::Open(path);
    if (!stream) {
        std::cerr << path << ": not a stream\n";
        return 1;
    }
    const std::string base =
        outputDir ? (std::filesystem::path(*outputDir) / std::filesystem::path(path).filename()).string() : path;
    int written = 0;
    const bool complete = WriteFrames(*stream, path, base, *format, written);
    std::cout << written << (written == 1 ? " frame" : " frames") << " written\n";
    return complete ? 0 : 1;
}

}  // namespace tarnwick::cli
