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

class FilmStream {
public:
    // Opens a stream and decodes its first frame (the picture starts cleared to 0).
    // Refused with legacyCode 1 cannot be opened (or 2 GiB and over); 2 no known leading
    // tag (NotThisKind); 4 no film chunk (NotThisKind); 5 the film header's subtype is not
    // "FHDR"; 6 unknown codec; 7 a side over kFilmSideLimit or not positive, no memory, or
    // the first frame failed or drew no pixel. Errors name the source.
    static Result<FilmStream> Open(std::shared_ptr<ByteSource> source);
    static Result<FilmStream> Open(const std::string& path);

    // Decodes the next frame chunk into picture(). Success also when a stream header
    // ("SHDR") stopped the walk with the picture unchanged (see pausedAtStreamHeader()).
    // Refused with legacyCode 2 no film chunk even after wrapping to the start; 3 the
    // film chunk is over kFilmChunkLimit bytes; 4 the film chunk is not a frame (at the end
    // of the file this is the header met after wrapping: the next call starts over);
    // otherwise the decoder's code. The stream stays usable after every refusal.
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
