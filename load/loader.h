#pragma once
// Turns a path into a picture by trying every reader in turn: CEL, IMAG (and banner
// screens), then stream.

#include <cstdint>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/picture.h"
#include "stream/film_stream.h"

namespace tarnwick {

enum class LoadedKind { Cel, Imag, Banner, Stream };

// "CEL", "IMAG", "BANNER" or "STREAM".
const char* LoadedKindName(LoadedKind kind);

struct LoadedFile {
    LoadedKind kind = LoadedKind::Cel;
    // The picture of a CEL, IMAG or banner; empty for a stream, whose picture is its own.
    Picture picture;
    // The open stream, positioned on its first frame, for the caller to step.
    std::optional<FilmStream> stream;
    // Facts for a CEL: its depth, colouring and packing.
    int32_t bitsPerPixel = 16;
    bool coded = false;
    bool packed = false;

    // What is shown: the picture, or the stream's current frame.
    const Picture& shown() const { return stream ? stream->picture() : picture; }
    int32_t width() const { return shown().width(); }
    int32_t height() const { return shown().height(); }
};

// Refused (legacyCode 1) when no reader takes the file. The error is CannotOpen when the
// file cannot be read at all, Unsupported for a CEL whose depth is not decoded (no other
// reader is tried then), and otherwise the stream reader's refusal.
Result<LoadedFile> LoadResourceFile(const std::string& path);

}  // namespace tarnwick
