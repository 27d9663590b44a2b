#pragma once
// One way to step through the frames of ANIM files, streamed cel animations and slide
// shows. Each gives its frames in file order with the times its file gives them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/error.h"
#include "core/picture.h"
#include "load/file_description.h"
#include "stream/film_stream.h"

namespace tarnwick {

// Where a file gives a frame no time of its own, it stays 10 ms.
constexpr int32_t kDefaultFrameMilliseconds = 10;
// An animation without a rate of its own plays at five frames a second, the pace of the
// console's own films.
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
    FileDescription Describe() const;
    // The same without the frames and the cut, for a sequence not yet counted.
    virtual FileDescription DescribeUncounted() const = 0;
    // A slide show's frames are found as they are asked for: until they are counted, the
    // first call of FrameCount(), CutShort() or Describe() walks the rest of its file.
    virtual bool Counted() const { return true; }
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
};

using FrameSequences = std::vector<std::unique_ptr<FrameSequence>>;

// Whether a film counts among the files with frames.
enum class WithFilm : bool { No, Yes };

// What a file with frames holds: a film, stepped as its stream steps, or the sequences of
// an animation or slide show.
struct FileFrames {
    std::optional<FilmStream> film;
    FrameSequences sequences;
};

// The frame readers in the reader order: ANIM files, streamed cel animations (one sequence
// per channel) and slide shows, and with `film` a film. The first reader that knows the
// file for its kind decides: its frames or its refusal (a film's refusal only when the file
// holds a film). NotThisKind when the file is none of them. Errors name the source.
Result<FileFrames> OpenFileFrames(std::shared_ptr<ByteSource> source, WithFilm film);
// The sequences of an animation or slide show; NotThisKind for any other file.
Result<FrameSequences> OpenFrameSequences(std::shared_ptr<ByteSource> source);
Result<FrameSequences> OpenFrameSequences(const std::string& path);

}  // namespace tarnwick
