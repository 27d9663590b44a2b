#pragma once
// One way to step through anything that has frames: films, ANIM files, streamed cel
// animations and slide shows. Each gives its frames in file order at its own pace.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/picture.h"
#include "load/file_description.h"
#include "stream/film_stream.h"

namespace tarnwick {

// Where a file gives no pace of its own a frame stays one playback tick, as a film frame
// without a duration does.
constexpr int32_t kDefaultFrameMilliseconds = 10;
// An animation without a rate of its own plays at a film's pace: the console's films give
// each frame 20 playback ticks.
constexpr int32_t kFilmDefaultFrameMilliseconds = 200;

struct Frame {
    Picture picture;
    int32_t milliseconds = 0;  // how long it stays before the next one
};

class FrameSequence {
public:
    virtual ~FrameSequence() = default;
    // What the sequence is: kind, size, depth, frames, pace and where its walk was cut
    // short. The caller adds the channels and the sound.
    virtual FileDescription Describe() const = 0;
    virtual std::size_t FrameCount() const = 0;
    // The frame after the one given last, the first at the start; after the last frame
    // the first again.
    virtual Result<Frame> Next() = 0;
    virtual void Rewind() = 0;
    // When the stream sends frame k, in stream ticks, for frames that have a time of their own.
    virtual std::optional<uint32_t> StreamTime(std::size_t) const { return std::nullopt; }
    // Where a chunk that does not fit the file ended the file's walk early: the frames
    // behind it are not in the sequence.
    virtual std::optional<Error> CutShort() const { return std::nullopt; }
    // The name part of frame files for this sequence: empty, or a channel ("3").
    virtual std::string Label() const { return {}; }
    // What the window's playback counts while the sequence is shown.
    virtual FilmPlayback& playback() { return playback_; }
    // The film stream behind the sequence, when it is one.
    virtual FilmStream* film() { return nullptr; }

protected:
    FilmPlayback playback_;
};

// Timer ticks (10 ms) a frame stays.
constexpr int32_t FrameTicks(int32_t milliseconds) { return (milliseconds + 9) / 10; }

// A film's frames, stepped as the stream steps: a pause at a stream header gives the
// unchanged picture again, and the end of the film refuses once before the walk starts
// over. A frame's time is its duration; the count is the header's.
std::unique_ptr<FrameSequence> FilmFrames(FilmStream stream);

using FrameSequences = std::vector<std::unique_ptr<FrameSequence>>;

// Whether a film counts among the files with frames.
enum class WithFilm : bool { No, Yes };

// The frame readers in the reader order: ANIM files, streamed cel animations (one sequence
// per channel) and slide shows, and with `film` a film as FilmFrames. The first reader that
// knows the file for its kind decides: its sequences or its refusal (a film's refusal only
// when the file holds a film). NotThisKind when the file is none of them. Errors name the
// source.
Result<FrameSequences> OpenFrameSequences(std::shared_ptr<ByteSource> source, WithFilm film = WithFilm::No);
Result<FrameSequences> OpenFrameSequences(const std::string& path, WithFilm film = WithFilm::No);

}  // namespace tarnwick
