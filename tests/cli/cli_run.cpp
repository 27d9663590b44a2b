/*
 * Builds one shell command line from the program's path and the arguments, each quoted, runs it to
 * its end, then reads back the two files that caught its output.
 */
#include "cli/cli_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "support/shell_quote.h"

namespace tarnwick::testing {
CliRun RunCli(const TempDir& dir, const std::vector<std::string>& args) {
    std::string command = ShellQuote(TARNWICK_CLI_PATH);
    for (const std::string& arg : args) command += ' ' + ShellQuote(arg);
    // The leading dots keep these apart from an "out" folder that a test makes in `dir`; each run
    // overwrites them.
    const std::filesystem::path out = dir.path() / ".out", err = dir.path() / ".err";
    command += " >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string());
    const int raw = std::system(command.c_str());
    const auto text = [](const std::filesystem::path& p) {
        const std::vector<uint8_t> bytes = ReadAll(p);
        return std::string(bytes.begin(), bytes.end());
    };
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text(out), text(err)};
}

}  // namespace tarnwick::testing
