#include "load/stream_contents.h"

#include "audio/sound_file.h"

namespace tarnwick {

const FilmIndex* StreamContents::Film() {
    if (!filmIndexed_) {
        filmIndexed_ = true;
        Result<FilmIndex> index = IndexFilm(*source_);
        if (index && !index->frames.empty()) film_ = std::move(index).value();
    }
    return film_ ? &*film_ : nullptr;
}

const Sound* StreamContents::StreamSound() {
    if (!soundRead_) {
        soundRead_ = true;
        // Pictures without sound, or with one that cannot be decoded, play silently.
        Result<Sound> sound = ReadSound(*source_);
        if (sound && sound->Frames() > 0) sound_ = std::move(sound).value();
    }
    return sound_ ? &*sound_ : nullptr;
}

}  // namespace tarnwick
