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

// `args` without the program name and without the options Qt takes for itself.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
// True when `args` asks for --help or --version, which are answered before Qt starts.
bool AsksForInformation(const std::vector<std::string>& args);

std::string UsageText();
std::string VersionText();

}  // namespace tarnwick
