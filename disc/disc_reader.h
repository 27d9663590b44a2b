#pragma once
// Byte-addressed reads of a disc image's data track and audio tracks, shared by the
// listing and by every file opened inside the image. Reads are serialised: a sector
// source may keep a cache that two readers must not change at once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "disc/sector_source.h"

namespace tarnwick {

class DiscReader {
public:
    // `name` names the image in messages.
    DiscReader(std::shared_ptr<SectorSource> sectors, std::string name);

    const std::string& Name() const { return name_; }
    const std::vector<DiscTrack>& Tracks() const { return sectors_->Tracks(); }
    // Bytes of user data in the first data track.
    int64_t DataBytes() const { return dataBytes_; }

    // `count` bytes of the data track from `offset`; refused when they run past its end.
    Status ReadData(int64_t offset, std::size_t count, uint8_t* out);
    // `count` bytes of raw CD audio of `track` from `offset`, likewise.
    Status ReadAudio(const DiscTrack& track, int64_t offset, std::size_t count, uint8_t* out);
    // Byte ranges of the data track (offset, count) likely to be read next, the likeliest
    // first, for a source that can start on them in the background.
    void ReadAheadData(const std::vector<std::pair<int64_t, int64_t>>& ranges);
    // Bytes of the data track about to be read, in pieces, that a source may decode at once.
    void LoadData(int64_t offset, int64_t count);
    // Where `count` bytes of the data track from `offset` lie in order in one file, when they do.
    std::optional<FileSpan> DataSpan(int64_t offset, int64_t count) const;

private:
    // The data sectors that hold `count` bytes from `offset`; none when they lie outside the track.
    std::optional<SectorRun> DataRun(int64_t offset, int64_t count) const;
    Status Read(const DiscTrack& track, uint32_t sectorBytes, int64_t offset, std::size_t count, uint8_t* out);

    std::shared_ptr<SectorSource> sectors_;
    std::string name_;
    int64_t dataBytes_ = 0;
    std::mutex mutex_;
};

}  // namespace tarnwick
