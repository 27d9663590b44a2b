/*
 * Sorts the arguments into a path, a request for help or the version, or a failure, and tells
 * whether a display is there to open a window on. ParseCommandLine goes from left to right and
 * returns at the first help, version or error, so later arguments are not looked at. Its
 * platformChosen result then feeds DisplayNamed.
 */
#include "ui/command_line.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "tarnwick_version.h"

namespace tarnwick {

namespace {

// Qt's own options, which the toolkit takes out of the command line: those that take a value,
// then those that stand alone. Either spelling, "-style" or "--style", is Qt's.
constexpr std::array<std::string_view, 15> kQtOptionsWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry", "qwindowtitle", "title",
    "qwindowicon", "icon", "session", "style", "stylesheet", "display", "name"};
constexpr std::array<std::string_view, 6> kQtFlags{"reverse", "widgetcount", "nograb", "dograb", "sync", "qmljsdebugger"};

// Both "--style=fusion" and "-style" give "style". The argument must start with '-', and the
// result points into the caller's string.
std::string_view OptionName(std::string_view arg) {
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    return arg.substr(0, arg.find('='));
}

bool Among(std::string_view name, const auto& names) { return std::find(names.begin(), names.end(), name) != names.end(); }

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is too short to be an option and is taken as a path; "--" is left to the
        // branch below.
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-' && arg != "--") {
            const std::string_view name = OptionName(arg);
            if (Among(name, kQtFlags)) continue;
            if (Among(name, kQtOptionsWithValue)) {
                line.platformChosen = line.platformChosen || name == "platform" || name == "display";
                // Without '=' the value is the next argument, skipped whatever it looks like: in
                // "-style --help" no help is shown. As the last argument, the option just ends the
                // loop.
                if (arg.find('=') == std::string::npos) ++i;
                continue;
            }
        }
        // Only the first "--" ends the options; from then on even "-x" is a path.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            return {CommandLine::Action::Help, {}, {}, false};
        } else if (!optionsEnded && (arg == "--version" || arg == "-v")) {
            return {CommandLine::Action::Version, {}, {}, false};
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return {CommandLine::Action::Fail, {}, "unknown option '" + arg + "'", false};
        } else if (!line.path.empty()) {
            return {CommandLine::Action::Fail, {}, "only one file or folder can be opened", false};
        } else {
            line.path = arg;
        }
    }
    return line;
}

bool DisplayNamed(const CommandLine& line) {
#if defined(_WIN32) || defined(__APPLE__)
    (void)line;
    return true;
#else
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as not set.
        return value && *value;
    };
    return line.platformChosen || set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
#endif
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

// The pieces are joined at compile time, so TARNWICK_VERSION must be a string literal.
std::string VersionText() { return "tarnwick " TARNWICK_VERSION "\n"; }

}  // namespace tarnwick
