#pragma once
// A CHD version 5 file of CD frames, read in place: the header and hunk map at the open,
// then each hunk on demand, decompressed, checked against its CRC and kept in a cache of a
// few MiB. The hunks one read spans are decompressed on several threads at once.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/file.h"
#include "disc/chd_cd_codec.h"
#include "disc/chd_map.h"
#include "disc/hunk_read_ahead.h"
#include "disc/worker_team.h"

namespace tarnwick {

// A CD of 100 minutes: no CD image holds more frames.
constexpr uint64_t kChdMaxFrames = 100 * 60 * 75;
// Hunks of whole frames up to 1 MiB; chdman makes 8-frame hunks.
constexpr uint32_t kChdMaxHunkBytes = 1 << 20;
constexpr uint32_t kChdHeaderBytes = 124;
// Each metadata entry: its tag, flags, length (3 bytes) and the next entry's offset.
constexpr uint32_t kChdMetadataHeaderBytes = 16;
constexpr uint32_t kChdTrackTag = ChdTag("CHT2");  // a CD track's line, its pregap told
// The CHD stores each track padded to a multiple of 4 frames.
constexpr uint32_t kChdTrackPadding = 4;

class ChdFile {
public:
    // Refused when the file is not a CHD, is another version, needs a parent, holds no CD
    // frames, names a codec other than the CD codecs, or has a damaged header or map.
    static Result<std::unique_ptr<ChdFile>> Open(const std::string& path);

    const std::string& Path() const { return path_; }
    uint32_t HunkBytes() const { return hunkBytes_; }
    uint32_t HunkCount() const { return static_cast<uint32_t>(map_.size()); }
    uint64_t LogicalBytes() const { return logicalBytes_; }

    // The hunk's bytes, as many as HunkBytes(); they stay valid until the next call.
    Result<const uint8_t*> ReadHunk(uint32_t index);
    // Brings the hunks from `first` on into the cache, decompressing those it lacks side by
    // side; `count` is at most BatchHunks(), so that ReadHunk then finds them all.
    Status LoadHunks(uint32_t first, uint32_t count);
    uint32_t BatchHunks() const { return static_cast<uint32_t>(cache_.size() / 2); }
    // Starts decompressing these hunks in the background, those the cache lacks, for the
    // reads that want them next; a later call replaces what this one has not begun.
    void ReadAhead(const std::vector<uint32_t>& hunks);

    // The text of each metadata entry tagged `tag` (four characters, big-endian), in order.
    Result<std::vector<std::string>> MetadataTexts(uint32_t tag);

private:
    struct CacheSlot {
        uint32_t hunk = UINT32_MAX;
        uint64_t lastUse = 0;
        std::unique_ptr<uint8_t[]> bytes;  // HunkBytes(), made when the slot is first taken
    };

    // What one thread decompresses with, kept from read to read so its memory is reused.
    struct Worker {
        ChdCdDecoder decoder;
        std::vector<uint8_t> stored;  // one hunk's bytes as the file holds them
    };

    ChdFile() = default;
    Status ParseHeader(const uint8_t* header);
    Status LoadMap();
    Status Decode(Worker& worker, const ChdHunk& hunk, uint8_t* out);
    CacheSlot* Cached(uint32_t source);
    Error Refusal(Error error, int64_t offset = -1) const;

    File file_;
    std::string path_;
    uint64_t fileSize_ = 0;
    uint64_t logicalBytes_ = 0;
    uint64_t mapOffset_ = 0;
    uint64_t metadataOffset_ = 0;
    uint32_t hunkBytes_ = 0;
    std::array<std::optional<ChdCdCodec>, 4> codecs_{};
    bool compressed_ = false;
    std::vector<ChdHunk> map_;
    std::vector<std::unique_ptr<Worker>> workers_;  // one for each of the team's workers
    std::vector<CacheSlot> cache_;
    uint64_t clock_ = 0;
    std::unique_ptr<WorkerTeam> team_;  // decompresses a read's hunks side by side
    std::unique_ptr<HunkReadAhead> ahead_;  // last: its thread decodes with the members above
};

}  // namespace tarnwick
