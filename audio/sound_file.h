#pragma once
// The sound of any file the console plays sound from: an AIFF or AIFC file, or a stream.

#include <string>

#include "audio/sound.h"
#include "core/byte_source.h"
#include "core/error.h"

namespace tarnwick {

// NotThisKind when the file is neither a sound file nor a stream with sound. Errors name
// the source.
Result<Sound> ReadSound(ByteSource& source, SoundReading reading = SoundReading::Decode);
Result<Sound> ReadSound(const std::string& path, SoundReading reading = SoundReading::Decode);

}  // namespace tarnwick
