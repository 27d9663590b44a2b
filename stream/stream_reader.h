#pragma once
// 3DO stream files: finds the film header, then hands out one Cinepak frame at a time by
// walking the chunks from the current position. The file stays open between frames.

#include <cstdint>
#include <memory>
#include <string>

#include "core/file.h"
#include "stream/cinepak.h"

namespace tarnwick {

struct CvidRelease {
    void operator()(cvidinfo* context) const { CvidFree(context); }
};

struct StreamState {
    bool isOpen = false;
    bool isPlaying = false;
    File file;
    int32_t startOffset = 0;  // where the frame walk starts and wraps back to
    int32_t offset = 0;       // start of the chunk last examined
    int32_t fileSize = 0;
    int32_t frameLimit = 100;  // frames one play run shows: the film header's frame count
    int32_t framesPlayed = 0;
    int32_t delay = 0;  // timer ticks until the next frame is due
    uint32_t codec = 0;  // the film header's codec tag ("cvid" or "raw ") as stored
    std::unique_ptr<cvidinfo, CvidRelease> decoder;
};

extern StreamState streamstate;

// Film chunks larger than this are refused rather than read.
constexpr uint32_t kFilmChunkLimit = 1'000'000;

// Clears the flags and counters; the file and the decoder are left alone.
void ResetStreamState();
// Closes the file, frees the decoder and resets the state; nothing when no stream is open.
void CloseStream();

// Opens a stream and decodes its first frame into picdata (allocated here, cleared to 0).
// 0 open; 1 cannot be opened (or 2 GiB and over); 2 no known leading tag; 4 no film chunk;
// 5 the film header's subtype is not "FHDR"; 6 unknown codec; 7 bad picture size, no
// memory, or the first frame failed. Every failure leaves the stream closed.
int OpenStream(const std::string& path);

// Decodes the next frame chunk into picdata. 0 decoded, or an "SHDR" chunk stopped the walk
// with picdata unchanged; 1 no stream open; 2 no film chunk even after wrapping to the
// start; 3 the film chunk is over kFilmChunkLimit bytes; 4 the film chunk is not a frame
// (at the end of the file this is the header met after wrapping); otherwise the decoder's
// result.
int NextStreamFrame();

}  // namespace tarnwick
