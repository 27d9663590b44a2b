#pragma once
// A BIG archive made again from the folder that extraction wrote: the header file
// NAME.bigh and the members 0.big, 1.big, ... beside it.

#include <cstdint>
#include <string>

#include "core/error.h"

namespace tarnwick {

struct PackReport {
    uint32_t members = 0;
    uint64_t bytes = 0;       // of the archive written
    bool keptLayout = false;  // every member at its old offset (the sizes did not change)
};

// Writes the archive `target`, whole or not at all, never over one of the folder's files.
// When every member has its old size they keep their offsets, and the archive is the
// original byte for byte (unless the original held bytes outside its members, which the
// folder does not have: gaps come back as zeros). Otherwise the members follow the table
// in their old order, each at the alignment that all the old offsets shared, and the
// table gets their new sizes and offsets. Header IDs are kept either way.
Result<PackReport> PackBig(const std::string& folder, const std::string& target);

}  // namespace tarnwick
