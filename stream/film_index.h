#pragma once
// Where the frames of a stream's film are, found by the same walk that plays them: the film
// header, then each frame chunk ("FRME") with its stream time. Nothing is decoded, so
// frames can be copied as they are.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/error.h"
#include "stream/film_header.h"

namespace tarnwick {

struct FilmFrame {
    int64_t dataOffset = 0;  // of the Cinepak data in the file
    uint32_t dataSize = 0;   // bytes of Cinepak data in the chunk
    uint32_t time = 0;       // stream ticks
};

struct FilmIndex {
    FilmFacts facts;  // as the header gives them
    std::vector<FilmFrame> frames;
    std::optional<Error> cutShort;  // where the walk stopped early, if it did

    // Frames a second from the stream times of the first and last frame; 0 when they do
    // not tell (fewer than two frames, or no time between them).
    double FramesPerSecond() const;
    // Which frame a film stream shows whose offset() is `chunkOffset`: the last one whose
    // chunk starts there or before; -1 before the first.
    int32_t FrameAt(int64_t chunkOffset) const;
};

// Refused as the film's header is (NotThisKind when the stream has no film); the frames are
// the whole frame chunks after the header that a film's walk meets before it wraps.
Result<FilmIndex> IndexFilm(ByteSource& source);
Result<FilmIndex> IndexFilm(const std::string& path);

// The 3DO Cinepak frame as any Cinepak decoder reads it: without the 6-byte chunk
// (FE 00 00 06 00 00) that follows the frame header, and with the frame's length field
// giving its real length. Other frames come back unchanged.
std::vector<uint8_t> PortableCinepakFrame(std::vector<uint8_t> frame);

}  // namespace tarnwick
