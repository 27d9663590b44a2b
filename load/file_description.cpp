/*
 * Collects the facts of a film or a sound and words a description as one line of text. Text
 * chooses the wording by kind and adds the optional parts through small helpers. Each of those
 * parts brings its own leading comma and is empty when its fact is missing, so they can be joined
 * without further checks.
 */
#include "load/file_description.h"

#include <cmath>
#include <cstdio>

namespace tarnwick {
namespace {

std::string Size(const FileDescription& d) { return std::to_string(d.width) + "x" + std::to_string(d.height); }

std::string Plural(int64_t n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

// One decimal, none when it rounds to a whole number: 29.96 is "30".
std::string Rate(double framesPerSecond) {
    // Rounding comes before the choice of format: 29.96 becomes 30 and prints without a decimal,
    // where formatting it directly would give "30.0". 12.52 becomes 12.5 and keeps its decimal.
    const double fps = std::round(framesPerSecond * 10) / 10;
    char number[32];
    std::snprintf(number, sizeof number, fps == std::floor(fps) ? "%.0f" : "%.1f", fps);
    return number;
}

// What follows an animation's or slide show's frame count.
std::string SequenceTail(const FileDescription& d) {
    std::string text;
    if (d.channels > 1) text += ", " + std::to_string(d.channels) + " channels";
    // A negative offset means the error has no place to tell.
    if (d.cutShort)
        text += d.cutShort->offset >= 0 ? ", cut short at offset " + std::to_string(d.cutShort->offset) : ", cut short";
    return text;
}

std::string SoundTail(const FileDescription& d) { return d.sound ? ", sound " + DescribeSound(*d.sound) : ""; }

}  // namespace

FileDescription DescribeFilm(const FilmStream& stream) {
    const FilmFacts& facts = stream.facts();
    FileDescription d;
    d.kind = LoadedKind::Stream;
    d.width = facts.width;
    d.height = facts.height;
    d.bitsPerPixel = 24;
    d.codec = facts.CodecName();
    d.frames = facts.frameCount;
    return d;
}

Sound SoundFacts(const Sound& sound) {
    Sound facts;
    facts.container = sound.container;
    facts.format = sound.format;
    facts.declaredFrames = sound.declaredFrames;
    // The count is taken from the full sound here, because the copy has no samples left to count.
    // Its chunk times and warnings are left out as well.
    facts.countedFrames = sound.Frames();
    return facts;
}

std::string FileDescription::Text() const {
    switch (kind) {
        case LoadedKind::Cel:
            // A negative bitsPerPixel marks a depth that is not decoded, so the raw code is
            // printed in its place.
            return "CEL " + Size(*this) + ", " +
                   (bitsPerPixel < 0 ? "depth code " + std::to_string(depthCode) + " (not decoded)"
                                     : std::to_string(bitsPerPixel) + " bpp") +
                   (coded ? ", coded" : ", uncoded") + (packed ? ", packed" : ", unpacked");
        case LoadedKind::Imag: return "IMAG " + Size(*this);
        case LoadedKind::Banner: return "BANNER " + Size(*this);
        case LoadedKind::Stream:
            return "STREAM " + Size(*this) + ", " + codec + ", " + std::to_string(frames) + " frames" +
                   (filmFramesPerSecond > 0 ? ", " + Rate(filmFramesPerSecond) + " fps" : "") + SoundTail(*this);
        case LoadedKind::Anim:
            return "ANIM " + Size(*this) + (bitsPerPixel > 0 ? ", " + std::to_string(bitsPerPixel) + " bpp" : "") +
                   ", " + Plural(frames, "frame") + SequenceTail(*this);
        case LoadedKind::Sanm:
            // A header rate of 0 (frames further apart than a second) tells nothing.
            return "SANM " + Size(*this) + ", " + Plural(frames, "frame") +
                   (framesPerSecond > 0 ? ", " + std::to_string(framesPerSecond) + " fps" : "") + SequenceTail(*this);
        case LoadedKind::Slides:
            return "SLIDES " + Size(*this) + ", " + Plural(frames, "picture") + SequenceTail(*this) + SoundTail(*this);
        case LoadedKind::Sound:
            // The kind may be set without the facts, and everything below reads them.
            if (!sound) return "sound";
            switch (sound->container) {
                case SoundContainer::Aiff: return "AIFF " + DescribeSound(*sound);
                case SoundContainer::Aifc: return "AIFC " + DescribeSound(*sound);
                // Leaves the inner switch alone and so reaches the stream wording below it.
                case SoundContainer::Stream: break;
            }
            return "STREAM sound " + DescribeSound(*sound);
    }
    // Each case above returns; this serves a value outside the enumeration.
    return {};
}

}  // namespace tarnwick
