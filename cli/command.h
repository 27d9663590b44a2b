#pragma once
// The subcommands of tarnwick-cli and the option parsing they share.

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::cli {

constexpr const char* kProgram = "tarnwick-cli";

// A subcommand gets its own arguments (the name left out) and returns the exit status:
// 0 success, 1 some file failed, 2 a usage error.
using CommandFunction = int (*)(const std::vector<std::string>& args);

struct Command {
    const char* name;
    const char* summary;  // one line for the program's --help
    CommandFunction run;
};

int RunConvert(const std::vector<std::string>& args);
int RunExtract(const std::vector<std::string>& args);
int RunInfo(const std::vector<std::string>& args);
int RunFrames(const std::vector<std::string>& args);
int RunAudio(const std::vector<std::string>& args);
int RunMovie(const std::vector<std::string>& args);
int RunLs(const std::vector<std::string>& args);
int RunUnpack(const std::vector<std::string>& args);
int RunEncode(const std::vector<std::string>& args);
int RunPack(const std::vector<std::string>& args);
int RunExport(const std::vector<std::string>& args);

struct OptionSpec {
    char shortName;
    const char* longName;
    bool takesValue;
};

struct ParsedArgs {
    std::vector<std::pair<char, std::string>> options;  // in command-line order
    std::vector<std::string> operands;
    bool help = false;
    std::string error;  // set when the command line is wrong
};

// GNU-style: -o VALUE, -oVALUE, --long VALUE, --long=VALUE, flags grouped as -lR, --help, and
// "--" ending the options.
ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs);

// The last value given for an option, if any.
std::optional<std::string> OptionValue(const ParsedArgs& parsed, char shortName);

// Prints "tarnwick-cli NAME: MESSAGE" and the pointer to --help on stderr; returns 2.
int UsageError(const char* command, const std::string& message);

}  // namespace tarnwick::cli
