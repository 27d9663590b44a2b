#pragma once
// Where the frames of a stream's film are, found by walking its chunks: the film header
// ("FILM" chunk, subtype "FHDR") and each frame chunk ("FRME") with its stream time.
// Nothing is decoded, so frames can be copied as they are.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/file.h"
#include "stream/film_layout.h"

namespace tarnwick {

struct FilmFrame {
    int64_t dataOffset = 0;  // of the Cinepak data in the file
    uint32_t dataSize = 0;   // bytes of Cinepak data in the chunk
    uint32_t time = 0;       // stream ticks
};

struct FilmIndex {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t codec = 0;      // as MakeTag spells it
    int32_t headerFrames = 0;  // the count the header gives
    std::vector<FilmFrame> frames;
    std::optional<Error> cutShort;  // where the walk stopped early, if it did

    // Frames a second from the stream times of the first and last frame; 0 when they do
    // not tell (fewer than two frames, or no time between them).
    double FramesPerSecond() const;
};

// NotThisKind when the stream has no film header; frames before the header are not counted.
Result<FilmIndex> IndexFilm(File& file, int64_t fileSize);
Result<FilmIndex> IndexFilm(const std::string& path);

// The 3DO Cinepak frame as any Cinepak decoder reads it: without the 6-byte chunk
// (FE 00 00 06 00 00) that follows the frame header, and with the frame's length field
// giving its real length. Other frames come back unchanged.
std::vector<uint8_t> PortableCinepakFrame(std::vector<uint8_t> frame);

}  // namespace tarnwick
