#pragma once
// A stream's film and sound as a movie file that common players open (Matroska or AVI),
// written through libavformat when the program was built with it.

#include <string>

#include "audio/sound.h"
#include "core/error.h"
#include "core/output_file.h"
#include "core/byte_source.h"
#include "stream/film_index.h"

namespace tarnwick::cli {

// Whether this build can write movies at all.
bool MovieWriterAvailable();

// The container for a target name: "matroska" for .mkv, "avi" for .avi, else empty.
std::string MovieContainer(const std::string& target);

// How a movie keeps its sound: as it is (16-bit PCM), or packed without loss.
enum class MovieSound { Pcm, Flac };

// The Cinepak frames of `film`, read from `stream` and copied without decoding, each at its
// stream time, and `sound` (when given) coded as `coding` says; written whole or not at all.
Status WriteMovie(const std::string& target, Naming naming, ByteSource& stream, const FilmIndex& film, const Sound* sound,
                  MovieSound coding = MovieSound::Pcm);

}  // namespace tarnwick::cli
