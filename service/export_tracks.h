#pragma once
// The tracks of a disc image read as a split BIN/CUE holds them, one file a track, for their
// sizes and digests: a data track's raw sectors as the image keeps them or as they are made
// from its 2048-byte ones, an audio track's samples after its pregap's silence.

#include <atomic>
#include <vector>

#include "core/error.h"
#include "service/export_run.h"

namespace tarnwick {

// Refused when a read fails, or `cancel` is set before the last track is whole.
Result<std::vector<ExportTrackDigest>> DigestDiscTracks(const ExportDisc& disc, const std::atomic<bool>* cancel);

}  // namespace tarnwick
