#pragma once
// The sectors of a CD image, whatever form holds them: a 2048-byte ISO, raw 2352-byte sectors
// with or without a cue sheet, or a CHD. The file system reads the data track through it;
// audio tracks are read as raw CD audio.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/byte_source.h"
#include "core/error.h"

namespace tarnwick {

constexpr uint32_t kDataSectorBytes = 2048;
constexpr uint32_t kRawSectorBytes = 2352;

enum class TrackKind { Data, Audio };

// `count` sectors from `first`.
struct SectorRun {
    uint32_t first = 0;
    uint32_t count = 0;
};

struct DiscTrack {
    int number = 1;            // as the cue sheet or the CHD metadata numbers it
    TrackKind kind = TrackKind::Data;
    uint32_t sectorCount = 0;  // sectors of the track itself, pregap left out
};

class SectorSource {
public:
    virtual ~SectorSource() = default;
    // Every track, in disc order; the first data track holds the file system.
    virtual const std::vector<DiscTrack>& Tracks() const = 0;
    // `count` user-data sectors (2048 bytes each) of the first data track, from `first`.
    virtual Status ReadDataSectors(uint32_t first, uint32_t count, uint8_t* out) = 0;
    // `count` sectors (2352 bytes each) of an audio track from `first`: 16-bit little-endian
    // stereo samples at 44,100 Hz, as a BIN file holds them.
    virtual Status ReadAudioSectors(const DiscTrack& track, uint32_t first, uint32_t count,
                                    uint8_t* out) = 0;
    // Runs of the first data track likely to be read next, the likeliest first: a source that
    // decompresses may start on them in the background, as far as it has room. Sectors past
    // the track are left out.
    virtual void ReadAheadData(const std::vector<SectorRun>& /*runs*/) {}
    // Sectors about to be read: a source that decompresses may decode them now, side by
    // side, when they are few enough. What cannot be decoded is left for the read to refuse.
    virtual void LoadDataSectors(const SectorRun& /*run*/) {}
    // Where these data sectors' user data lies in order in one file, when a plain 2048-byte
    // track holds them.
    virtual std::optional<FileSpan> DataSpan(const SectorRun& /*run*/) const { return std::nullopt; }
    // Where these sectors of `track` lie in order in one file as whole 2352-byte sectors,
    // when they do: a writer copies them as they stand.
    virtual std::optional<FileSpan> RawSpan(const DiscTrack& /*track*/, const SectorRun& /*run*/) const {
        return std::nullopt;
    }
};

}  // namespace tarnwick
