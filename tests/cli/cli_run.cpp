#include "cli/cli_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

namespace tarnwick::testing {
namespace {

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

CliRun RunCli(const TempDir& dir, const std::vector<std::string>& args) {
    std::string command = Quote(TARNWICK_CLI_PATH);
    for (const std::string& arg : args) command += ' ' + Quote(arg);
    const std::filesystem::path out = dir.path() / ".out", err = dir.path() / ".err";
    command += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
    const int raw = std::system(command.c_str());
    const auto text = [](const std::filesystem::path& p) {
        const std::vector<uint8_t> bytes = ReadAll(p);
        return std::string(bytes.begin(), bytes.end());
    };
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text(out), text(err)};
}

}  // namespace tarnwick::testing
