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
    bool platformChosen = false;  // -platform or -display names where the window goes
};

// `args` without the program name; Qt's own options (-platform, -style, ...) are passed over.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// Whether the window has somewhere to go: on X11 and Wayland a display named by DISPLAY or
// WAYLAND_DISPLAY, unless another platform is chosen. Asked before Qt, which aborts without one.
bool DisplayNamed(const CommandLine& line);

std::string UsageText();
std::string VersionText();

}  // namespace tarnwick
