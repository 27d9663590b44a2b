/*
 * Turns console sound files and CD audio tracks into WAV files, one for each operand that
 * succeeds. RunAudio makes two passes: it first resolves every operand and gathers the files
 * behind them, then derives each target and hands it to WriteOne, which opens, checks and writes.
 * The gathering has to finish before the first write, because WriteOne refuses a target that is
 * any of the inputs, even one named later on the command line. A file that fails is reported on
 * standard error and the rest still run, with the failure kept in the exit status.
 */
#include <filesystem>
#include <iostream>
#include <set>

#include "audio/sound_file.h"
#include "audio/wav.h"
#include "cli/command.h"
#include "cli/input_source.h"
#include "cli/output_target.h"
#include "core/escaped_name.h"
#include "disc/disc_sources.h"
#include "service/disc_unpack.h"

namespace tarnwick::cli {
namespace {

// The refusals and exit statuses promised here are carried out in RunAudio and WriteOne, so a
// change there needs one here.
constexpr const char* kHelp =
    "Usage: tarnwick-cli audio [-o OUT] FILE...\n"
    "Write the sound of each FILE as a 16-bit PCM WAV file named FILE.wav beside it.\n"
    "FILE may be IMAGE:/PATH, a file inside a 3DO disc image (a CD audio track is\n"
    "IMAGE:/Track 02); its WAV file then goes into IMAGE.files beside the image, at\n"
    "the file's place in the image.\n"
    "FILE is a 3DO stream with sound (with a film or without one), or an AIFF or AIFC\n"
    "sound file of the console. SDX2 sound is decoded; 8-bit sound is widened to 16\n"
    "bits. An existing file of the same name is replaced; a WAV file that would\n"
    "replace one of the FILEs is refused.\n"
    "\n"
    "  -o, --output=OUT  with one FILE, write the WAV file as OUT; with several,\n"
    "                    OUT must be an existing folder, and the WAV files are\n"
    "                    written into it. With one FILE and OUT a folder, too.\n"
    "      --help        show this help and exit\n"
    "\n"
    "Prints one line per WAV file written. Exit status: 0 when every FILE's sound was\n"
    "written, 1 when some FILE holds no sound that can be read or its WAV file could\n"
    "not be written, 2 on a usage error (-o naming no folder with several FILEs).\n";

// A sound that announced samples and gave none is a failure, not an empty WAV file: the
// cause is the first thing skipped, or the want of any sample chunk.
std::optional<std::string> NothingRead(const Sound& sound) {
    // A header that announces zero frames is not a failure: such a sound still gets its WAV file.
    if (!sound.samples.empty() || sound.declaredFrames == 0) return std::nullopt;
    return "no samples could be read" +
           (sound.warnings.empty() ? std::string(": no sample chunk follows the sound header")
                                   : " (" + sound.warnings.front().Message() + ")");
}

// Returns 0 or 1, which RunAudio ORs into the exit status. Reading and the refusals come before
// the folders and the WAV file are made.
int WriteOne(const Operand& operand, const std::string& target, const std::optional<std::string>& output,
             const std::vector<std::string>& inputs) {
    Result<Input> input = OpenInput(operand);
    if (!input) {
        std::cerr << input.error().Message() << '\n';
        return 1;
    }
    // A CD audio track is streamed through as it is written: a 74-minute track is too
    // large to read whole. It is only counted here.
    const bool track = operand.inImage && operand.inImage->entry.audioTrack != 0;
    // An empty Sound stands in for a track, so that the warnings and the description below work on
    // one object either way.
    Result<Sound> sound = track ? Result<Sound>(Sound{}) : ReadSound(*input->source);
    if (!sound) {
        std::cerr << sound.error().Message() << '\n';
        return 1;
    }
    if (track) {
        sound->container = SoundContainer::Aiff;
        sound->format = {SoundEncoding::Pcm16, 44100, 2};
        // Two channels of 16 bits make 4 bytes a frame: 176400 bytes after the header count as
        // 44100 frames, one second.
        sound->countedFrames = (input->source->Size() - kTrackAiffHeaderBytes) / 4;
    }
    const std::string name = EscapeName(input->name);
    for (const Error& warning : sound->warnings) std::cerr << name << ": warning: " << warning.Message() << '\n';
    // A track's Sound holds no samples here, so only sounds that were really read are tested for
    // emptiness.
    if (const std::optional<std::string> nothing = track ? std::nullopt : NothingRead(*sound)) {
        std::cerr << name << ": " << *nothing << '\n';
        return 1;
    }
    if (IsOneOfInputs(target, inputs)) {
        std::cerr << EscapeName(target) << ": refused: it is one of the input files\n";
        return 1;
    }
    if (Status made = MakeImageOutputFolders(operand, output); !made) {
        std::cerr << made.error().Message() << '\n';
        return 1;
    }
    // Stays a success unless one of the two writers below reports an error.
    Status written;
    if (!track) {
        written = WriteWav(target, *sound, NamingOf(target, output));
    } else if (Result<int64_t> streamed = WriteTrackWav(*input->source, target, NamingOf(target, output)); !streamed) {
        written = std::move(streamed).error();
    }
    if (!written) {
        std::cerr << written.error().Message() << '\n';
        return 1;
    }
    std::cout << EscapeName(target) << ": " << DescribeSound(*sound) << '\n';
    return 0;
}

}  // namespace

int RunAudio(const std::vector<std::string>& args) {
    const ParsedArgs parsed = ParseArgs(args, {{'o', "output", true}});
    if (!parsed.error.empty()) return UsageError("audio", parsed.error);
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (parsed.operands.empty()) return UsageError("audio", "no input files");
    const std::optional<std::string> output = OptionValue(parsed, 'o');
    // With one FILE, OUT may be a file or a folder; several FILEs cannot share one output file.
    if (output && parsed.operands.size() > 1 && !IsFolder(*output))
        return UsageError("audio", "with several files, -o must name an existing folder");
    int status = 0;
    std::vector<std::optional<Operand>> operands;
    std::vector<std::string> inputs;
    for (const std::string& path : parsed.operands) {
        Result<Operand> found = FindOperand(path);
        if (!found) {
            std::cerr << found.error().Message() << '\n';
            status = 1;
            // The empty entry marks an operand whose error is already printed; the second loop
            // passes over it.
            operands.emplace_back();
            continue;
        }
        // Must come before the operand is moved away on the next line.
        for (std::string& file : InputFiles(*found)) inputs.push_back(std::move(file));
        operands.emplace_back(std::move(*found));
    }
    // Two inputs of one name would write one WAV file: the second is refused.
    std::set<std::string> targets;
    for (const std::optional<Operand>& operand : operands) {
        if (!operand) continue;
        const std::string target = OutputTarget(*operand, output, ".wav");
        // Normalising makes ./a.wav and a.wav one entry; it works on the text of the path and
        // follows no links. The name is claimed before the write, so a later duplicate is refused
        // even when the first one fails.
        if (!targets.insert(std::filesystem::path(target).lexically_normal().string()).second) {
            std::cerr << EscapeName(operand->path) << ": not written: " << EscapeName(target)
                      << " is the output of another file of this run\n";
            status = 1;
            continue;
        }
        status |= WriteOne(*operand, target, output, inputs);
    }
    return status;
}

}  // namespace tarnwick::cli
