#include "load/sound_loader.h"

#include "audio/sound_file.h"
#include "audio/waveform.h"

namespace tarnwick {

Result<LoadedSound> LoadSoundFile(const std::string& path) {
    Result<Sound> sound = ReadSound(path);
    if (!sound) return std::move(sound).error();
    Result<Picture> waveform = DrawWaveform(*sound);
    if (!waveform) return std::move(waveform).error().InFile(path);
    return LoadedSound{std::move(sound).value(), std::move(waveform).value()};
}

}  // namespace tarnwick
