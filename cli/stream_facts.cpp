/*
 * Builds the tail of a stream's info line from two independent reads, so a film that fails leaves
 * the sound part standing, and the reverse.
 */
#include "cli/stream_facts.h"

#include <cmath>
#include <cstdio>

#include "audio/stream_sound.h"
#include "stream/film_index.h"

namespace tarnwick::cli {

std::string StreamFilmAndSoundFacts(ByteSource& stream) {
    std::string text;
    if (const auto film = IndexFilm(stream); film && film->FramesPerSecond() > 0) {
        // One decimal, none when it rounds to a whole number: 29.96 is "30".
        const double fps = std::round(film->FramesPerSecond() * 10) / 10;
        char number[32];
        // fps is already rounded to a tenth, so the test sees whole values exactly: 12.47 is
        // printed as 12.5, and 14.98 as 15.
        std::snprintf(number, sizeof number, fps == std::floor(fps) ? "%.0f" : "%.1f", fps);
        text += std::string(", ") + number + " fps";
    }
    if (const auto sound = ReadStreamSound(stream, SoundReading::Count)) text += ", sound " + DescribeSound(*sound);
    return text;
}

}  // namespace tarnwick::cli
