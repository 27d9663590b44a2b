/*
 * Decodes a sound fully, then draws its waveform, and returns both or the first error; the path
 * overload only opens the source and hands it on.
 */
#include "load/sound_loader.h"

#include "audio/sound_file.h"
#include "audio/waveform.h"

namespace tarnwick {

Result<LoadedSound> LoadSoundFile(ByteSource& source) {
    Result<Sound> sound = ReadSound(source);
    if (!sound) return std::move(sound).error();
    Result<Picture> waveform = DrawWaveform(*sound);
    // The source's name is added here because DrawWaveform is given just the samples.
    if (!waveform) return std::move(waveform).error().InFile(source.Name());
    return LoadedSound{std::move(sound).value(), std::move(waveform).value()};
}

Result<LoadedSound> LoadSoundFile(const std::string& path) {
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    if (!source) return std::move(source).error();
    return LoadSoundFile(**source);
}

}  // namespace tarnwick
