#pragma once
// What a file holds, told once: `info` prints it as a line, the window's status line shows
// it in its own words.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "audio/sound.h"
#include "core/error.h"
#include "stream/film_stream.h"

namespace tarnwick {

enum class LoadedKind { Cel, Imag, Banner, Stream, Anim, Sanm, Slides, Sound };

struct FileDescription {
    LoadedKind kind = LoadedKind::Cel;
    int32_t width = 0;
    int32_t height = 0;
    // -1 for a CEL depth that is not decoded (its code in depthCode); 0 where the file
    // does not tell.
    int32_t bitsPerPixel = 0;
    int32_t depthCode = 0;
    bool coded = false;   // a CEL's palette
    bool packed = false;  // a CEL's rows
    std::string codec;    // a film's four characters, as its header gives them
    // The film header's frame count; an animation's frames, a slide show's pictures.
    int64_t frames = 0;
    int32_t framesPerSecond = 0;  // the rate a streamed animation's header gives; 0 none
    double filmFramesPerSecond = 0;  // from a film's frame times; 0 when not measured
    std::size_t channels = 1;  // of a streamed animation
    // A chunk that ended the walk early: the frames behind it are not counted.
    std::optional<Error> cutShort;
    // A sound file's sound, or the sound a film or slide show carries: its facts only, the
    // samples left out.
    std::optional<Sound> sound;

    // One line, such as "CEL 75x75, 2 bpp, coded, packed" or "STREAM 160x120, cvid, 367
    // frames, 30 fps, sound SDX2 22050 Hz mono, 12.3 s".
    std::string Text() const;
};

// A film as its header tells it: size, codec and frame count; its frames are 24-bit.
FileDescription DescribeFilm(const FilmStream& stream);

// The facts of `sound` without its samples.
Sound SoundFacts(const Sound& sound);

}  // namespace tarnwick
