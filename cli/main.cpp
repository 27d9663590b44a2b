// tarnwick-cli: the library's readers from the command line.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "core/heap.h"
#include "tarnwick_version.h"

namespace {

using tarnwick::cli::Command;
using tarnwick::cli::kProgram;

// One row per subcommand.
const Command kCommands[] = {
    {"convert", "write 3DO pictures as BMP files", tarnwick::cli::RunConvert},
    {"extract", "copy the members of BIG archives into folders", tarnwick::cli::RunExtract},
    {"info", "tell what each file holds", tarnwick::cli::RunInfo},
    {"frames", "write every frame of a film, animation or slide show as BMP files", tarnwick::cli::RunFrames},
    {"audio", "write the sound of streams and sound files as WAV files", tarnwick::cli::RunAudio},
    {"movie", "write the film of a 3DO stream, with its sound, as a movie file", tarnwick::cli::RunMovie},
    {"ls", "list the folders and files inside a 3DO disc image", tarnwick::cli::RunLs},
    {"unpack", "write every file of a 3DO disc image into a folder", tarnwick::cli::RunUnpack},
    {"encode", "write pictures as 3DO CEL, IMAG, banner or ANIM files", tarnwick::cli::RunEncode},
    {"pack", "make a BIG archive again, or a 3DO disc image like an original or from a folder", tarnwick::cli::RunPack},
    {"export", "write everything a disc or folder holds in common formats, with a manifest and pages", tarnwick::cli::RunExport},
};

// The stream is a parameter because the same text is an answer on standard output for --help and a
// complaint on standard error when no command is given.
void PrintHelp(std::ostream& out) {
    out << "Usage: " << kProgram << " COMMAND [OPTION]... FILE...\n"
        << "Look into resource files of the 3DO console.\n\nCommands:\n";
    for (const Command& command : kCommands) {
        std::string name = command.name;
        // Pads the name to ten columns, "ls" with eight spaces; a name longer than ten would be
        // cut.
        name.resize(10, ' ');
        out << "  " << name << command.summary << '\n';
    }
    out << "\n  --help     show this help and exit\n"
        << "  --version  show the version and exit\n\n"
        << "'" << kProgram << " COMMAND --help' tells more about a command.\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Comes first, ahead of the allocations below and of whatever the command does.
    tarnwick::KeepFreedMemory();
    // With argc 0 there is no program name to skip: both ends are then argv, and the empty list
    // leads to the help below.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.empty()) {
        PrintHelp(std::cerr);
        return 2;
    }
    // Only the first argument is looked at, so "ls --help" goes on to the command, which answers
    // with its own help.
    if (args[0] == "--help") {
        PrintHelp(std::cout);
        return 0;
    }
    if (args[0] == "--version") {
        std::cout << kProgram << ' ' << TARNWICK_VERSION << '\n';
        return 0;
    }
    for (const Command& command : kCommands)
        if (args[0] == command.name) {
            // A command reports its files' failures itself; what still escapes it (no memory
            // for the file list, say) ends the run with a message, never an abort.
            try {
                // The command gets what follows its name, {"-l", "disc.iso"} for "ls -l disc.iso",
                // and its return value is the exit status.
                return command.run({args.begin() + 1, args.end()});
            } catch (const std::exception& e) {
                std::cerr << kProgram << ' ' << command.name << ": " << e.what() << '\n';
                return 1;
            }
        }
    // Reached only when no row of kCommands matched; the status is 2, as when no command is given.
    std::cerr << kProgram << ": '" << args[0] << "' is not a command\n"
              << "Try '" << kProgram << " --help' for more information.\n";
    return 2;
}
