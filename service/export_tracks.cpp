/*
 * Walks a planned disc image once from front to back and works out, for each track, the name,
 * size, CRC-32 and SHA-1 of the file a split BIN/CUE would hold it in. The list of tracks is laid
 * out from the plan first and filled in as their sectors go by. A failed read or a cancel gives an
 * error in place of the whole list.
 */
#include "service/export_tracks.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "core/sha1.h"

namespace tarnwick {

namespace {

// Frames read at a time: few calls, little memory.
constexpr uint32_t kBatchFrames = 256;

// Pads to two digits: 3 gives " (Track 03).bin", while 100 keeps all three of its digits.
std::string TrackFileName(const std::string& stem, int number) {
    char text[32];
    std::snprintf(text, sizeof text, " (Track %02d).bin", number);
    return stem + text;
}

}  // namespace

Result<std::vector<ExportTrackDigest>> DigestDiscTracks(const ExportDisc& disc, const std::atomic<bool>* cancel) {
    const DiscPlan& plan = disc.tracks;
    std::vector<ExportTrackDigest> digests;
    if (plan.dataSectors > 0) digests.push_back({1, TrackKind::Data, {}, plan.dataSectors, 0, 0, 0, {}});
    for (const PlannedAudio& audio : plan.audio)
        digests.push_back({audio.number, TrackKind::Audio, {}, audio.pregap + audio.frames, audio.pregap, 0, 0, {}});
    // The tracks lie one after another in the plan's frames, as they do in one BIN.
    PlanReader reader(plan);
    std::vector<uint8_t> buffer(std::size_t{kBatchFrames} * kRawSectorBytes);
    uint64_t first = 0;
    for (ExportTrackDigest& track : digests) {
        track.file = TrackFileName(disc.stem, track.number);
        // Widened before multiplying, since the bytes of a long track can pass 32 bits.
        track.size = int64_t{track.sectors} * kRawSectorBytes;
        Sha1 sha1;
        uLong crc = crc32(0, nullptr, 0);
        for (uint32_t at = 0; at < track.sectors; at += kBatchFrames) {
            if (cancel && cancel->load()) return MakeError(ErrorCode::Refused, "cancelled").InFile(plan.imageName);
            // The last batch is cut to what remains: 600 sectors are read as 256, 256 and 88.
            const uint32_t n = std::min(kBatchFrames, track.sectors - at);
            if (Status read = reader.ReadFrames(first + at, n, buffer.data()); !read) return std::move(read).error();
            const std::size_t bytes = std::size_t{n} * kRawSectorBytes;
            crc = crc32(crc, buffer.data(), static_cast<uInt>(bytes));
            sha1.Append(buffer.data(), bytes);
        }
        first += track.sectors;
        track.crc32 = static_cast<uint32_t>(crc);
        track.sha1 = Sha1Hex(sha1.Finish());
    }
    return digests;
}

}  // namespace tarnwick
