#pragma once
// A CHD version 5 file of CD frames, read in place: the header and hunk map at the open,
// then each hunk on demand, decompressed, checked against its CRC and kept in a small cache.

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

namespace tarnwick {

// A CD of 100 minutes: no CD image holds more frames.
constexpr uint64_t kChdMaxFrames = 100 * 60 * 75;
// Hunks of whole frames up to 1 MiB; chdman makes 8-frame hunks.
constexpr uint32_t kChdMaxHunkBytes = 1 << 20;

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

    // The text of each metadata entry tagged `tag` (four characters, big-endian), in order.
    Result<std::vector<std::string>> MetadataTexts(uint32_t tag);

private:
    struct CacheSlot {
        uint32_t hunk = UINT32_MAX;
        uint64_t lastUse = 0;
        std::vector<uint8_t> bytes;
    };

    ChdFile() = default;
    Status ParseHeader(const uint8_t* header);
    Status LoadMap();
    Status Decode(const ChdHunk& hunk, uint8_t* out);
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
    ChdCdDecoder decoder_;
    std::vector<uint8_t> stored_;  // one hunk's bytes as the file holds them
    std::vector<CacheSlot> cache_;
    uint64_t clock_ = 0;
};

}  // namespace tarnwick
