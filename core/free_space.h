#pragma once
// Whether a folder's file system can take what a run is about to write, asked before the
// first write: many small files fill a disk's file table as surely as large ones its blocks.

#include <cstdint>
#include <string>

#include "core/error.h"

namespace tarnwick {

// Refused, naming `folder`, when its file system has fewer than `bytes` bytes free or room
// for fewer than `files` more files. A file system that tells nothing is taken at its word
// by the writes themselves.
Status CheckFreeSpace(const std::string& folder, uint64_t bytes, uint64_t files);

}  // namespace tarnwick
