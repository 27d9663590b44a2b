#pragma once
// A CHD version 5 CD image as a sector source. Its tracks come from the CHD's track
// metadata; its sectors are read in place, hunk by hunk, never the whole file.

#include <memory>
#include <string>

#include "core/error.h"
#include "disc/sector_source.h"

namespace tarnwick {

Result<std::unique_ptr<SectorSource>> OpenChdImage(const std::string& path);

}  // namespace tarnwick
