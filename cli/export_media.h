#pragma once
// The export's encoders and digests over libavformat, which the library does not link.

#include <memory>

#include "core/error.h"
#include "service/export_run.h"

namespace tarnwick::cli {

// Refused when this build or this system has no libavformat: the export then copies the
// animations and films it cannot write, and its manifest has no SHA-1.
Result<std::unique_ptr<ExportMedia>> OpenExportMedia();

}  // namespace tarnwick::cli
