#pragma once
// Turns a file into a picture (or a sound) by asking the readers in the one reader order (see
// load/reader_order.h). The file is opened once, and every reader reads that one source.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "audio/sound.h"
#include "core/byte_source.h"
#include "core/error.h"
#include "core/picture.h"
#include "load/file_description.h"
#include "load/frame_sequence.h"
#include "load/stream_contents.h"
#include "stream/film_stream.h"

namespace tarnwick {

struct LoadedFile {
    // What the file is; of a slide show whose frames are not counted yet (frames->Counted()),
    // without its frames and cut, which frames->FrameCount() and CutShort() give.
    FileDescription description;
    // The picture of a CEL, IMAG or banner, or an animation's first frame; empty for a
    // stream, whose picture is its own.
    Picture picture;
    // An ANIM file, streamed cel animation (its first channel) or slide show, after its
    // first frame.
    std::unique_ptr<FrameSequence> frames;
    // How long that first frame stays.
    int32_t firstMilliseconds = 0;
    // The open stream, positioned on its first frame, for the caller to step.
    std::optional<FilmStream> stream;
    // Of a film, streamed animation or slide show: its film's frames and its sound, read
    // from the same open source when asked.
    std::unique_ptr<StreamContents> contents;
    // A sound file's, or a stream's that has sound and nothing shown: its samples. The
    // caller draws it at the size it needs.
    std::optional<Sound> sound;

    // What is shown: the picture, or the stream's current frame.
    const Picture& shown() const { return stream ? stream->picture() : picture; }
    int32_t width() const { return shown().width(); }
    int32_t height() const { return shown().height(); }
};

// The pictures, animations and films of the reader order; sound files are no picture.
// Refused when no reader takes the source. The error is CannotOpen when it cannot be read
// at all, Unsupported for a CEL whose depth is not decoded (no other reader is tried then),
// and otherwise the first refusal of a reader that knew the file for its kind, or the film
// reader's. Errors name the source. A stream or animation keeps the source open.
Result<LoadedFile> LoadResourceFile(std::shared_ptr<ByteSource> source);
// The file at `path`, opened once.
Result<LoadedFile> LoadResourceFile(const std::string& path);
// What the window shows of the source: a picture, animation or film as LoadResourceFile
// gives it, or else, from the last reader of the order, a sound (kind Sound, no picture).
// A refusal of the sound reader counts as any reader's.
Result<LoadedFile> LoadPictureOrSound(std::shared_ptr<ByteSource> source);

// What the source holds, from every reader of the order, sound included, without decoding
// more than the readers need to know the file: a CEL of a depth that is not decoded is
// described too; a film is told with its rate and sound, a slide show with its sound.
// NotThisKind when no reader knows the source; otherwise the first refusal of a reader
// that knew it for its kind. Errors name the source.
Result<FileDescription> DescribeFile(std::shared_ptr<ByteSource> source);

}  // namespace tarnwick
