/*
 * Lists where a film's Cinepak frames lie without decoding them, and answers questions from that
 * list. FindFilmHeader gives the starting point, one ChunkWalker pass from there fills the
 * FilmIndex, and its methods then work on the stored times and offsets alone. PortableCinepakFrame
 * stands apart from the index and rewrites the bytes of a single frame.
 */
#include "stream/film_index.h"

#include <algorithm>
#include <cstring>

#include "core/bytes.h"
#include "stream/chunk_walker.h"
#include "stream/film_layout.h"

namespace tarnwick {
namespace {

// A Cinepak frame header: flags, 24-bit length, width, height, strip count.
constexpr std::size_t kCinepakHeaderBytes = 10;
constexpr uint8_t kLeadIn[] = {0xFE, 0x00, 0x00, 0x06, 0x00, 0x00};

}  // namespace

double FilmIndex::FramesPerSecond() const {
    if (frames.size() < 2 || frames.back().time <= frames.front().time) return 0.0;
    // The times span one interval fewer than there are frames: 11 frames cover 10 intervals.
    return static_cast<double>(frames.size() - 1) * kStreamTicksPerSecond /
           (frames.back().time - frames.front().time);
}

int32_t FilmIndex::FrameAt(int64_t chunkOffset) const {
    // Frames record where their data starts, so the chunk offset is moved on by the same 28 bytes.
    // With data at 128 and 528, chunk offset 300 becomes 328 and gives frame 0, while 50 becomes
    // 78 and gives -1. The binary search needs the frames in ascending file order.
    const int64_t dataAt = chunkOffset + kFrameDataAt;
    const auto after = std::upper_bound(frames.begin(), frames.end(), dataAt,
                                        [](int64_t at, const FilmFrame& frame) { return at < frame.dataOffset; });
    return static_cast<int32_t>(after - frames.begin()) - 1;
}

Result<FilmIndex> IndexFilm(ByteSource& source) {
    std::optional<Error> cutShort;
    Result<FoundFilmHeader> header = FindFilmHeader(source, cutShort);
    if (!header) return std::move(header).error();
    FilmIndex index;
    index.facts = header->facts;
    // The frames follow the header's chunk; a bare header has none, and they start where it
    // leads.
    ChunkWalker walk = header->bare ? ChunkWalker(source, header->walkFrom) : ChunkWalker::After(source, header->offset);
    while (const std::optional<StreamChunk> chunk = walk.Next())
        if (IsFilmChunk(chunk->type) && chunk->subtype == kFrmeTag && chunk->Whole() && chunk->size > kFrameDataAt)
            index.frames.push_back({chunk->offset + kFrameDataAt, chunk->size - kFrameDataAt, chunk->time});
    index.cutShort = walk.cutShort();
    return index;
}

Result<FilmIndex> IndexFilm(const std::string& path) {
    return ReadStreamFile(path, [](ByteSource& source) { return IndexFilm(source); });
}

std::vector<uint8_t> PortableCinepakFrame(std::vector<uint8_t> frame) {
    const std::size_t leadIn = sizeof kLeadIn;
    if (frame.size() < kCinepakHeaderBytes + leadIn ||
        std::memcmp(frame.data() + kCinepakHeaderBytes, kLeadIn, leadIn) != 0)
        return frame;
    frame.erase(frame.begin() + kCinepakHeaderBytes, frame.begin() + kCinepakHeaderBytes + leadIn);
    const std::size_t length = frame.size();
    // A frame of 1000 bytes is now 994, stored as 00 03 E2 behind the flags byte. A length that
    // does not fit 24 bits leaves the old field standing.
    if (length <= 0xFFFFFF) {
        frame[1] = static_cast<uint8_t>(length >> 16);
        frame[2] = static_cast<uint8_t>(length >> 8);
        frame[3] = static_cast<uint8_t>(length);
    }
    return frame;
}

}  // namespace tarnwick
