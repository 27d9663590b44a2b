#pragma once
// The last kind of file the window shows: a sound, when no picture reader took the file.
// A sound file (AIFF, AIFC), or a stream with sound whose film nothing shows.

#include <string>

#include "audio/sound.h"
#include "core/byte_source.h"
#include "core/error.h"
#include "core/picture.h"

namespace tarnwick {

struct LoadedSound {
    Sound sound;
    Picture waveform;  // what stands where a picture would, RedHigh
};

// NotThisKind when the file holds no sound.
Result<LoadedSound> LoadSoundFile(ByteSource& source);
Result<LoadedSound> LoadSoundFile(const std::string& path);

}  // namespace tarnwick
