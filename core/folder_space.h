#pragma once
// What a run that writes many files into a folder checks before its first write, and how
// it makes the folders it writes into.

#include <cstdint>
#include <string>

#include "core/error.h"

namespace tarnwick {

// Refused when the file system of `folder` has fewer bytes free than `bytes`, or room for
// fewer files than `files`: many empty files fill a disk's file table as surely as large
// ones fill its blocks. Nothing to go by is no refusal; the writes will tell.
Status CheckFreeSpace(const std::string& folder, uint64_t bytes, uint64_t files);

// `folder` made when missing, an existing one used. A link or file standing there is
// refused, so that nothing is written outside the folder asked for.
Status MakeOwnFolder(const std::string& folder);

}  // namespace tarnwick
