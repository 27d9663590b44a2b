#pragma once
// Where a command that makes one output file per input writes it, and the check that an
// output never replaces one of the run's inputs.

#include <optional>
#include <string>
#include <vector>

#include "cli/input_source.h"
#include "core/output_file.h"

namespace tarnwick::cli {

// With `output` empty, the input's OutputBase + extension (beside it, or in its image's
// output folder); an existing folder, the input's name inside it; else `output` itself.
std::string OutputTarget(const Operand& input, const std::optional<std::string>& output, const std::string& extension);

// ByUser when `target` is `output` itself, which may be a device or FIFO to write into;
// FromInput for a name OutputTarget made from the input's.
Naming NamingOf(const std::string& target, const std::optional<std::string>& output);

// Whether `path` is an existing folder.
bool IsFolder(const std::string& path);

// Whether `target` already is (the same device and inode as) one of `inputs`.
bool IsOneOfInputs(const std::string& target, const std::vector<std::string>& inputs);

}  // namespace tarnwick::cli
