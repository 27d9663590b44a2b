#pragma once
// Where a command that makes one output file per input writes it, and the check that an
// output never replaces one of the run's inputs.

#include <optional>
#include <string>
#include <vector>

#include "cli/input_source.h"

namespace tarnwick::cli {

// With `output` empty, the input's OutputBase + extension (beside it, or in its image's
// output folder); an existing folder, the input's name inside it; else `output` itself.
std::string OutputTarget(const Operand& input, const std::optional<std::string>& output, const std::string& extension);

// Whether `path` is an existing folder.
bool IsFolder(const std::string& path);

// Whether `target` already is (the same device and inode as) one of `inputs`.
bool IsOneOfInputs(const std::string& target, const std::vector<std::string>& inputs);

}  // namespace tarnwick::cli
