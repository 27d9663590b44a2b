#pragma once
// Turns a file into a picture by trying every reader in turn: ANIM, CEL, IMAG (and banner
// screens), streamed animations and slide shows, then film. The file is opened once, and
// every reader reads that one source.

#include <cstdint>
#include <optional>
#include <string>

#include "core/byte_source.h"
#include "core/error.h"
#include "core/picture.h"
#include "load/frame_sequence.h"
#include "load/stream_contents.h"
#include "stream/film_stream.h"

namespace tarnwick {

enum class LoadedKind { Cel, Imag, Banner, Stream, Animation };

// "CEL", "IMAG", "BANNER", "STREAM" or "ANIMATION".
const char* LoadedKindName(LoadedKind kind);

struct LoadedFile {
    LoadedKind kind = LoadedKind::Cel;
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
    // The source's bits per pixel (a CEL's depth, 16 for IMAG and banners, 24 for a
    // stream's frames); for a CEL also whether it is coded (palette) and packed.
    int32_t bitsPerPixel = 16;
    bool coded = false;
    bool packed = false;

    // What is shown: the picture, or the stream's current frame.
    const Picture& shown() const { return stream ? stream->picture() : picture; }
    int32_t width() const { return shown().width(); }
    int32_t height() const { return shown().height(); }
};

// ANIM files are tried first (they may start as a CEL does), then CEL, IMAG, streamed
// animations and slide shows, and film. Refused (legacyCode 1) when no reader takes the
// source. The error is CannotOpen when it cannot be read at all, Unsupported for a CEL
// whose depth is not decoded (no other reader is tried then), and otherwise the stream
// reader's refusal. Errors name the source. A stream or animation keeps the source open.
Result<LoadedFile> LoadResourceFile(std::shared_ptr<ByteSource> source);
// The file at `path`, opened once.
Result<LoadedFile> LoadResourceFile(const std::string& path);

}  // namespace tarnwick
