#pragma once
// Runs tarnwick-cli as a separate program, as a user runs it.

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tarnwick::testing {

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// Its output is caught in files inside `dir`.
CliRun RunCli(const TempDir& dir, const std::vector<std::string>& args);

}  // namespace tarnwick::testing
