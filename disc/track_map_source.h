#pragma once
// Tracks laid out in plain files: a 2048-byte ISO, a raw 2352-byte BIN, or the files a cue
// sheet names. Each track is a run of equal sectors at an offset of one file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file.h"
#include "disc/sector_source.h"

namespace tarnwick {

struct TrackExtent {
    DiscTrack track;
    std::size_t file = 0;      // index into the source's files
    int64_t offset = 0;        // byte offset of the track's first sector (its INDEX 01)
    uint32_t sectorBytes = 0;  // kDataSectorBytes or kRawSectorBytes
};

class TrackMapSource : public SectorSource {
public:
    // `names` name the files in messages, one per file. Refused when no track holds data.
    static Result<TrackMapSource> Make(std::vector<File> files, std::vector<std::string> names,
                                       std::vector<TrackExtent> extents);

    const std::vector<DiscTrack>& Tracks() const override { return tracks_; }
    Status ReadDataSectors(uint32_t first, uint32_t count, uint8_t* out) override;
    Status ReadAudioSectors(const DiscTrack& track, uint32_t first, uint32_t count, uint8_t* out) override;
    std::optional<FileSpan> DataSpan(const SectorRun& run) const override;
    std::optional<FileSpan> RawSpan(const DiscTrack& track, const SectorRun& run) const override;

private:
    Status ReadRaw(const TrackExtent& extent, uint32_t first, uint32_t count, uint8_t* out);

    std::vector<File> files_;
    std::vector<std::string> names_;
    std::vector<TrackExtent> extents_;
    std::vector<DiscTrack> tracks_;
    std::size_t data_ = 0;  // the extent of the first data track
};

// Whether a raw sector starts with the sync pattern and says Mode 1.
bool IsMode1Sector(const uint8_t* sector);
// The logical block address a raw sector's header gives (its minute, second and frame,
// less the two-second lead-in); -1 when the header's digits are not BCD.
int64_t RawSectorAddress(const uint8_t* sector);

}  // namespace tarnwick
