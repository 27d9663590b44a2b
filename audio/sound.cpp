/*
 * Puts sound facts into words for listings and messages, and checks rate and channel count before
 * a sound is decoded. Both format checks end in CheckSoundFields, so they share the same limits
 * and texts.
 */
#include "audio/sound.h"

#include <cmath>
#include <cstdio>

#include "audio/sound_tag.h"

namespace tarnwick {

std::string DescribeSound(const Sound& sound) {
    const SoundFormat& f = sound.format;
    std::string text = f.encoding == SoundEncoding::Sdx2    ? "SDX2"
                       : f.encoding == SoundEncoding::Pcm8 ? "8-bit"
                                                            : "16-bit";
    text += ' ' + std::to_string(f.rate) + " Hz ";
    text += f.channels == 1 ? "mono" : f.channels == 2 ? "stereo" : std::to_string(f.channels) + " channels";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, ", %.1f s", sound.Seconds());
    return text + seconds;
}

std::optional<Error> CheckSoundFields(double rate, int64_t channels) {
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(rate >= 1 && rate <= kMaxSoundRate)) {
        char text[64];
        // Whole numbers as they are, anything else (a fraction, nan, inf) as %g gives it.
        if (rate == std::floor(rate) && std::fabs(rate) < 1e18)
            std::snprintf(text, sizeof text, "%.0f", rate);
        else
            std::snprintf(text, sizeof text, "%g", rate);
        return MakeError(ErrorCode::BadData, std::string("the sound's rate of ") + text + " Hz is not usable");
    }
    // The count is 64-bit, so a huge value from a file is named as it stands instead of wrapping.
    if (channels <= 0 || channels > kMaxSoundChannels)
        return MakeError(ErrorCode::Unsupported, "a sound of " + std::to_string(channels) + " channels is not decoded");
    return std::nullopt;
}

std::optional<Error> CheckSoundFormat(const SoundFormat& format) {
    return CheckSoundFields(format.rate, format.channels);
}

std::string SoundTagText(uint32_t tag) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // Reads the tag in memory order, not by shifts, and as unsigned so that bytes from 0x80 up
        // print as two hex digits.
        const auto c = static_cast<unsigned char>(reinterpret_cast<const char*>(&tag)[i]);
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            text += hex;
        }
    }
    return text;
}

}  // namespace tarnwick
