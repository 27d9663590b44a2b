#pragma once
// Splitting and joining '/'-separated paths the way the window and the archive code need it.

#include <string>

namespace tarnwick {

// The part after the last '/' (the whole path when it has none).
std::string ExtractFileName(const std::string& path);

// The part before the last '/': "/" for a file in the root, "" when there is no '/'.
std::string ExtractFileDir(const std::string& path);

// `dir` and `name` with exactly one '/' between them; `name` alone when `dir` is empty.
std::string JoinPath(const std::string& dir, const std::string& name);

}  // namespace tarnwick
