#include <iostream>

#include "audio/sound_file.h"
#include "audio/wav.h"
#include "cli/command.h"
#include "cli/output_target.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli audio [-o OUT] FILE...\n"
    "Write the sound of each FILE as a 16-bit PCM WAV file named FILE.wav beside it.\n"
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

int WriteOne(const std::string& path, const std::string& target, const std::vector<std::string>& inputs) {
    auto sound = ReadSound(path);
    if (!sound) {
        std::cerr << sound.error().Message() << '\n';
        return 1;
    }
    for (const Error& warning : sound->warnings) std::cerr << path << ": warning: " << warning.Message() << '\n';
    if (IsOneOfInputs(target, inputs)) {
        std::cerr << target << ": refused: it is one of the input files\n";
        return 1;
    }
    if (auto written = WriteWav(target, *sound); !written) {
        std::cerr << written.error().Message() << '\n';
        return 1;
    }
    std::cout << target << ": " << DescribeSound(*sound) << '\n';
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
    if (output && parsed.operands.size() > 1 && !IsFolder(*output))
        return UsageError("audio", "with several files, -o must name an existing folder");
    int status = 0;
    for (const std::string& path : parsed.operands)
        status |= WriteOne(path, OutputTarget(path, output, ".wav"), parsed.operands);
    return status;
}

}  // namespace tarnwick::cli
