// The export of a build without libavformat.

#include "cli/export_media.h"

namespace tarnwick::cli {

Result<std::unique_ptr<ExportMedia>> OpenExportMedia() {
    return MakeError(ErrorCode::Unsupported, "animations and films are not available: this build has no libavformat");
}

}  // namespace tarnwick::cli
