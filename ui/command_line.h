#pragma once
// The window program's command line: an optional file or folder to open, --help and
// --version. Read before any window system is touched, so the answers need no display.

#include <string>
#include <vector>

namespace tarnwick {

struct CommandLine {
    enum class Action { Run, Help, Version, Fail };
    Action action = Action::Run;
    std::string path;     // the file or folder to open; empty for the working folder
    std::string message;  // what went wrong, for Fail
};

// `args` without the program name; Qt's own options (-platform, -style, ...) are passed over.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();
std::string VersionText();

}  // namespace tarnwick
