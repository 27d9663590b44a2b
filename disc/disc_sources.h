#pragma once
// Files inside a disc image as byte sources, read in place: a file of the file system is
// a run of the data track; a CD audio track is shown as an AIFF file (44,100 Hz, 16-bit
// stereo) whose samples are the track's, turned big-endian as they are read.

#include <cstdint>
#include <memory>
#include <string>

#include "core/byte_source.h"
#include "disc/disc_reader.h"

namespace tarnwick {

// `size` bytes of the data track from `offset`; the range must lie inside it.
std::shared_ptr<ByteSource> MakeDiscFileSource(std::shared_ptr<DiscReader> reader, int64_t offset, int64_t size,
                                               std::string name);

// Bytes before the samples in an audio track's AIFF file.
constexpr int64_t kTrackAiffHeaderBytes = 54;

// The AIFF file's size for `track`; TooLarge when it would not fit its 32-bit sizes.
Result<int64_t> TrackAiffSize(const DiscTrack& track);

Result<std::shared_ptr<ByteSource>> MakeTrackAiffSource(std::shared_ptr<DiscReader> reader, const DiscTrack& track,
                                                        std::string name);

}  // namespace tarnwick
