/*
 * Answers WriteCdChd with an Unsupported error that carries the path, reading no frame and writing
 * nothing.
 */
#include "disc/chd_writer.h"

namespace tarnwick {

Status WriteCdChd(const std::string& path, const std::vector<ChdTrackLayout>& /*tracks*/, const ChdFrameReader& /*read*/,
                  const ChdProgress& /*progress*/) {
    return MakeError(ErrorCode::Unsupported, "CHD output is not built yet").InFile(path);
}

}  // namespace tarnwick
