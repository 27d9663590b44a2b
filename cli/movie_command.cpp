/*
 * Runs the movie command, which copies a 3DO stream's Cinepak film and its sound into a movie
 * file. RunMovie settles the arguments, the operand and the target name, then hands them to
 * WriteOne, which opens the input, checks and indexes the film, reads the sound and calls
 * WriteMovie. InsteadOfFilm supplies the end of one refusal message. The checks on the input come
 * before WriteMovie, so a file of the wrong kind is refused before a movie is begun. Missing or
 * unreadable sound does not stop a movie; a film cut short still gives one, but with exit status
 * 1.
 */
#include <iostream>

#include "audio/stream_sound.h"
#include "cli/command.h"
#include "cli/input_source.h"
#include "cli/movie_writer.h"
#include "cli/output_target.h"
#include "core/byte_source.h"
#include "core/bytes.h"
#include "core/escaped_name.h"
#include "load/frame_sequence.h"
#include "stream/film_index.h"
#include "stream/film_stream.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli movie [-o OUT] FILE\n"
    "Write the film of the 3DO stream FILE, with its sound, as a movie file that\n"
    "common players open: FILE.mkv beside it by default. The Cinepak frames are\n"
    "copied as they are, each at its time in the stream, and the sound is stored as\n"
    "16-bit PCM. An existing file of the same name is replaced. FILE may be\n"
    "IMAGE:/PATH, a stream inside a 3DO disc image: its movie then goes into\n"
    "IMAGE.files beside the image, at the stream's place in the image.\n"
    "\n"
    "  -o, --output=OUT  write the movie as OUT; its name ends in .mkv (Matroska) or\n"
    "                    .avi (AVI), which chooses the container. When OUT is a\n"
    "                    folder, FILE.mkv is written into it.\n"
    "      --help        show this help and exit\n"
    "\n"
    "A stream with sound only has no film: 'tarnwick-cli audio' writes its sound.\n"
    "Builds without libavformat cannot write movies and say so.\n"
    "\n"
    "The film must be one that the other commands read: Cinepak, its sides from 1 to\n"
    "4096, its first frame decoded.\n"
    "\n"
    "Exit status: 0 when the movie was written, 1 when FILE holds no film that can be\n"
    "read, a chunk cuts the stream short (the movie holds the frames before it), or\n"
    "the movie could not be written, 2 on a usage error.\n";

// What a file without a film holds instead, for the refusal to point at the command that
// writes it.
std::string InsteadOfFilm(const std::shared_ptr<ByteSource>& source) {
    // Both probes run and only their success counts, since a stream can hold sound and other
    // frames together. When neither succeeds the text is empty and the refusal ends at "no film in
    // this file".
    const bool sound = ReadStreamSound(*source, SoundReading::Count).ok();
    if (OpenFrameSequences(source))
        return sound ? "; it holds frames of another kind and sound: 'tarnwick-cli frames' and 'tarnwick-cli audio' write them"
                     : "; it holds frames of another kind: 'tarnwick-cli frames' writes them";
    return sound ? "; it holds sound only: 'tarnwick-cli audio' writes it" : "";
}

int WriteOne(const Operand& operand, const std::string& target, const std::optional<std::string>& output) {
    Result<Input> input = OpenInput(operand);
    if (!input) {
        std::cerr << input.error().Message() << '\n';
        return 1;
    }
    const std::string& path = input->name;
    const std::string name = EscapeName(path);
    const std::shared_ptr<ByteSource>& source = input->source;
    // The film must pass the checks every other command makes of it; the movie copies
    // frames, so only Cinepak ones.
    Result<FilmStream> stream = FilmStream::Open(source);
    if (!stream) {
        // An error other than a plain lack of film carries its own message and is shown as it is;
        // only a missing film leads to the search for what the file holds instead.
        if (!IsNoFilm(stream.error())) {
            std::cerr << stream.error().Message() << '\n';
            return 1;
        }
        std::cerr << name << ": no film in this file" << InsteadOfFilm(source) << '\n';
        return 1;
    }
    if (stream->facts().codec != MakeTag("cvid")) {
        std::cerr << name << ": the film is coded as '" << EscapeName(stream->facts().CodecName())
                  << "': only Cinepak films are written as movies\n";
        return 1;
    }
    ByteSource& bytes = *source;
    auto film = IndexFilm(bytes);
    if (!film) {
        std::cerr << std::move(film).error().InFile(path).Message() << '\n';
        return 1;
    }
    // The file's name is put on a copy of the error; cutShort is looked at again below for the
    // exit status.
    if (film->cutShort) std::cerr << "warning: " << Error(*film->cutShort).InFile(path).Message() << "; the stream is cut short there\n";
    auto sound = ReadStreamSound(bytes);
    // Sound that cannot be read costs the movie its sound and gives a warning, but does not change
    // the exit status; a stream that simply has none (NotThisKind) passes in silence.
    if (sound) {
        for (const Error& warning : sound->warnings) std::cerr << name << ": warning: " << warning.Message() << '\n';
    } else if (sound.error().code != ErrorCode::NotThisKind) {
        std::cerr << name << ": warning: the movie has no sound: " << sound.error().Message() << '\n';
    }
    // An existing target is replaced, so the input itself is ruled out before any folder is made
    // or the movie is begun.
    if (IsOneOfInputs(target, InputFiles(operand))) {
        std::cerr << EscapeName(target) << ": refused: it is the input file\n";
        return 1;
    }
    if (Status made = MakeImageOutputFolders(operand, output); !made) {
        std::cerr << made.error().Message() << '\n';
        return 1;
    }
    if (auto written = WriteMovie(target, NamingOf(target, output), bytes, *film, sound ? &*sound : nullptr); !written) {
        std::cerr << written.error().Message() << '\n';
        return 1;
    }
    std::cout << EscapeName(target) << ": " << film->frames.size() << " frames"
              << (sound ? ", " + DescribeSound(*sound) : "") << '\n';
    // As `frames` does: the frames behind a chunk that cuts the stream short are missing.
    return film->cutShort ? 1 : 0;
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
    // Asked only once the arguments have been checked, so that a usage error is reported as one in
    // a build without libavformat too.
    if (!MovieWriterAvailable()) {
        std::cerr << kProgram << " movie: not available: this build has no libavformat\n";
        return 1;
    }
    const std::optional<std::string> output = OptionValue(parsed, 'o');
    Result<Operand> operand = FindOperand(parsed.operands[0]);
    if (!operand) {
        std::cerr << operand.error().Message() << '\n';
        return 1;
    }
    // Without -o, or with a folder, the name gets .mkv and passes the next check; -o clip.mp4 is
    // kept as given, has no container and ends as a usage error.
    const std::string target = OutputTarget(*operand, output, ".mkv");
    if (MovieContainer(target).empty()) return UsageError("movie", "the movie's name must end in .mkv or .avi");
    return WriteOne(*operand, target, output);
}

}  // namespace tarnwick::cli
