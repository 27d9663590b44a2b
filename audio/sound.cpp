#include "audio/sound.h"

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

std::optional<Error> CheckSoundFormat(const SoundFormat& format) {
    if (format.rate <= 0 || format.rate > kMaxSoundRate)
        return MakeError(ErrorCode::BadData, "the sound's rate of " + std::to_string(format.rate) + " Hz is not usable");
    if (format.channels <= 0 || format.channels > kMaxSoundChannels)
        return MakeError(ErrorCode::Unsupported,
                         "a sound of " + std::to_string(format.channels) + " channels is not decoded");
    return std::nullopt;
}

std::string SoundTagText(uint32_t tag) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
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
