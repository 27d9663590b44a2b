#pragma once
// 3DO stream files: finds the film header, then hands out one Cinepak frame at a time by
// walking the chunks from the current position. The source stays open between frames.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/byte_source.h"
#include "core/error.h"
#include "core/picture.h"
#include "stream/chunk_walker.h"
#include "stream/cinepak.h"
#include "stream/film_header.h"

namespace tarnwick {

// Film chunks larger than this are refused rather than read.
constexpr uint32_t kFilmChunkLimit = 1'000'000;
// The console's own screens are at most 640 x 480; larger pictures are refused.
constexpr int32_t kFilmSideLimit = 4096;

// An Open refusal that means the source holds no film, rather than a film that fails.
inline bool IsNoFilm(const Error& error) {
    return error.code == ErrorCode::NotThisKind || error.code == ErrorCode::NotFound;
}

class FilmStream {
public:
    // Opens a stream and decodes its first frame (the picture starts cleared to 0).
    // Refused as FindFilmHeader refuses; CannotOpen when the source cannot be read, TooLarge
    // for 2 GiB and over or a side over kFilmSideLimit, BadData for a side not positive, or
    // the refusal of the first frame (its cause after "the first frame cannot be decoded: ")
    // or BadData when it draws no pixel. Errors name the source.
    static Result<FilmStream> Open(std::shared_ptr<ByteSource> source);
    static Result<FilmStream> Open(const std::string& path);

    // Decodes the next frame chunk into picture(). Success also when a stream header
    // ("SHDR") stopped the walk with the picture unchanged (see pausedAtStreamHeader()).
    // Refused as NotFound when there is no film chunk even after wrapping to the start;
    // TooLarge when the film chunk is over kFilmChunkLimit bytes (OutOfMemory when it cannot
    // be held); NotThisKind when the film chunk is not a frame (at the end of the file this
    // is the header met after wrapping: the next call starts over); otherwise as the decoder
    // refuses. The stream stays usable after every refusal.
    Status Next();

    const Picture& picture() const { return picture_; }  // RedHigh
    const FilmFacts& facts() const { return facts_; }
    // The duration field of the frame chunk last read, as stored: how a player paces the
    // frames is its own choice.
    int32_t frameDuration() const { return frameDuration_; }
    // Whether the last Next() read a frame chunk's duration and time; the frame may still
    // have failed to decode. False after a pause at a stream header or an earlier refusal.
    bool frameRead() const { return frameRead_; }
    // Stream time of the frame last decoded, in stream ticks (kStreamTicksPerSecond).
    uint32_t frameTime() const { return frameTime_; }
    // Start of the chunk last examined, and where the walk wraps back to.
    int64_t offset() const { return offset_; }
    int64_t startOffset() const { return startOffset_; }
    // The last Next() (or the first frame at Open) stopped at a stream header.
    bool pausedAtStreamHeader() const { return paused_; }
    // The first zero-size or backward chunk that ended a walk before the end of the file.
    const std::optional<Error>& walkCutShort() const { return cutShort_; }

private:
    FilmStream() = default;

    std::shared_ptr<ByteSource> source_;
    int64_t startOffset_ = 0;
    int64_t offset_ = 0;
    FilmFacts facts_;
    int32_t frameDuration_ = 0;
    uint32_t frameTime_ = 0;
    bool paused_ = false;
    bool frameRead_ = false;
    std::optional<Error> cutShort_;
    CinepakDecoder decoder_;
    Picture picture_;

    void NoteCut(const ChunkWalker& walk);
    Status DecodeFilmChunk(const StreamChunk& chunk);
};

}  // namespace tarnwick
