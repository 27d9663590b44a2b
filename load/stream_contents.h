#pragma once
// What a loaded stream holds beside the picture shown: where its film's frames are and its
// sound. Each is read from the loaded file's own open source at its first ask, so that a
// load that only shows a picture reads neither.

#include <memory>
#include <optional>

#include "audio/sound.h"
#include "core/byte_source.h"
#include "stream/film_index.h"

namespace tarnwick {

class StreamContents {
public:
    explicit StreamContents(std::shared_ptr<ByteSource> source) : source_(std::move(source)) {}

    // The film's frames by their offsets and stream times; none when the stream has no film
    // or none of its frames can be found.
    const FilmIndex* Film();
    // The stream's sound; none when it has none, or none that can be decoded.
    const Sound* StreamSound();

private:
    std::shared_ptr<ByteSource> source_;
    std::optional<FilmIndex> film_;
    bool filmIndexed_ = false;
    std::optional<Sound> sound_;
    bool soundRead_ = false;
};

}  // namespace tarnwick
