#pragma once
// Sounds as FLAC files through libFLAC's stream encoder, which every player and archive
// tool reads without loss.

#include <string>

#include "audio/sound.h"
#include "core/error.h"
#include "core/output_file.h"

namespace tarnwick {

// The sound's samples, rate and channels as the FLAC file `target`, written whole or not
// at all. Refused for a sound with no samples.
Status WriteFlac(const std::string& target, const Sound& sound, Naming naming);

}  // namespace tarnwick
