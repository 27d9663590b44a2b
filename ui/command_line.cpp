#include "ui/command_line.h"

#include "tarnwick_version.h"

namespace tarnwick {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            return {CommandLine::Action::Help, {}, {}};
        } else if (!optionsEnded && (arg == "--version" || arg == "-v")) {
            return {CommandLine::Action::Version, {}, {}};
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return {CommandLine::Action::Fail, {}, "unknown option '" + arg + "'"};
        } else if (!line.path.empty()) {
            return {CommandLine::Action::Fail, {}, "only one file or folder can be opened"};
        } else {
            line.path = arg;
        }
    }
    return line;
}

bool AsksForInformation(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--") return false;
        if (arg == "--help" || arg == "-h" || arg == "--version" || arg == "-v") return true;
    }
    return false;
}

std::string UsageText() {
    return "Usage: tarnwick [FILE | FOLDER]\n"
           "Shows 3DO CEL and IMAG pictures, ANIM files, streamed cel animations and slide\n"
           "shows, the Cinepak video of stream files, and the sound of streams and of AIFF\n"
           "and AIFC files; saves pictures and frames as BMP files and extracts BIG archives.\n"
           "\n"
           "  FILE        open the file's folder and show the file\n"
           "  FOLDER      open the folder\n"
           "  -h, --help     show this help and exit\n"
           "  -v, --version  show the version and exit\n"
           "\n"
           "Qt's own options (-platform, -style, ...) are accepted as well.\n";
}

std::string VersionText() { return "tarnwick " TARNWICK_VERSION "\n"; }

}  // namespace tarnwick
