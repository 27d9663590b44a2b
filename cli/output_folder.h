#pragma once
// The folder given with -o: made when missing, and named by its real path.

#include <filesystem>
#include <string>

#include "core/error.h"

namespace tarnwick::cli {

// `folder` and any missing parents made; its real path.
Result<std::filesystem::path> MakeOutputFolder(const std::string& folder);

}  // namespace tarnwick::cli
