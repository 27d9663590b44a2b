#pragma once
// Text made into one word of a POSIX shell command line, whatever characters it holds.

#include <string>

namespace tarnwick::testing {

std::string ShellQuote(const std::string& text);

}  // namespace tarnwick::testing
