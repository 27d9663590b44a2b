#include <iostream>

#include "audio/stream_sound.h"
#include "cli/command.h"
#include "cli/movie_writer.h"
#include "cli/output_target.h"
#include "core/byte_source.h"
#include "stream/film_index.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli movie [-o OUT] FILE\n"
    "Write the film of the 3DO stream FILE, with its sound, as a movie file that\n"
    "common players open: FILE.mkv beside it by default. The Cinepak frames are\n"
    "copied as they are, each at its time in the stream, and the sound is stored as\n"
    "16-bit PCM. An existing file of the same name is replaced.\n"
    "\n"
    "  -o, --output=OUT  write the movie as OUT; its name ends in .mkv (Matroska) or\n"
    "                    .avi (AVI), which chooses the container. When OUT is a\n"
    "                    folder, FILE.mkv is written into it.\n"
    "      --help        show this help and exit\n"
    "\n"
    "A stream with sound only has no film: 'tarnwick-cli audio' writes its sound.\n"
    "Builds without libavformat cannot write movies and say so.\n"
    "\n"
    "Exit status: 0 when the movie was written, 1 when FILE holds no film that can be\n"
    "read or the movie could not be written, 2 on a usage error.\n";

int WriteOne(const std::string& path, const std::string& target) {
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    if (!source) {
        std::cerr << source.error().Message() << '\n';
        return 1;
    }
    ByteSource& stream = **source;
    auto film = IndexFilm(stream);
    if (!film) {
        if (film.error().code == ErrorCode::NotThisKind) {
            const bool hasSound = ReadStreamSound(stream).ok();
            std::cerr << path << ": no film in this file"
                      << (hasSound ? "; it holds sound only: 'tarnwick-cli audio' writes it" : "") << '\n';
        } else {
            std::cerr << std::move(film).error().InFile(path).Message() << '\n';
        }
        return 1;
    }
    if (film->cutShort) std::cerr << path << ": warning: " << film->cutShort->Message() << '\n';
    auto sound = ReadStreamSound(stream);
    if (sound) {
        for (const Error& warning : sound->warnings) std::cerr << path << ": warning: " << warning.Message() << '\n';
    } else if (sound.error().code != ErrorCode::NotThisKind) {
        std::cerr << path << ": warning: the movie has no sound: " << sound.error().Message() << '\n';
    }
    if (IsOneOfInputs(target, {path})) {
        std::cerr << target << ": refused: it is the input file\n";
        return 1;
    }
    if (auto written = WriteMovie(target, stream, *film, sound ? &*sound : nullptr); !written) {
        std::cerr << written.error().Message() << '\n';
        return 1;
    }
    std::cout << target << ": " << film->frames.size() << " frames" << (sound ? ", " + DescribeSound(*sound) : "")
              << '\n';
    return 0;
}

}  // namespace

int RunMovie(const std::vector<std::string>& args) {
    const ParsedArgs parsed = ParseArgs(args, {{'o', "output", true}});
    if (!parsed.error.empty()) return UsageError("movie", parsed.error);
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (parsed.operands.size() != 1)
        return UsageError("movie", parsed.operands.empty() ? "no input file" : "one input file at a time");
    if (!MovieWriterAvailable()) {
        std::cerr << kProgram << " movie: not available: this build has no libavformat\n";
        return 1;
    }
    const std::string& path = parsed.operands[0];
    const std::string target = OutputTarget(path, OptionValue(parsed, 'o'), ".mkv");
    if (MovieContainer(target).empty()) return UsageError("movie", "the movie's name must end in .mkv or .avi");
    return WriteOne(path, target);
}

}  // namespace tarnwick::cli
