#pragma once
// A CD image written as a CHD of version 5, each hunk compressed the way chdman chooses
// (the smallest of its CD codecs, or stored), so that chdman and emulators read it back.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/error.h"
#include "disc/sector_source.h"

namespace tarnwick {

struct ChdTrackLayout {
    int number = 1;
    TrackKind kind = TrackKind::Data;  // a data track is stored as MODE1_RAW
    uint32_t frames = 0;               // frames stored, the pregap's included
    uint32_t pregap = 0;               // of them, the pregap's
};

// Fills `out` with `count` raw 2352-byte frames from frame `first`, counted over all tracks
// in disc order (pregaps included, no padding between tracks): data frames as whole Mode 1
// sectors, audio as 16-bit little-endian stereo, as a BIN file holds them.
using ChdFrameReader = std::function<Status(uint64_t first, uint32_t count, uint8_t* out)>;

// Told the frames done of all; answering false stops the write, which then leaves nothing.
using ChdProgress = std::function<bool(uint64_t done, uint64_t total)>;

// Writes the tracks to `path` whole or not at all.
Status WriteCdChd(const std::string& path, const std::vector<ChdTrackLayout>& tracks,
                  const ChdFrameReader& read, const ChdProgress& progress = {});

}  // namespace tarnwick
