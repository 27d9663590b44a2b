#pragma once
// The sound of a 3DO stream file: its sound header ("SNDS" chunk, subtype "SHDR") and
// sample chunks ("SSMP"), decoded in file order. Film and other chunks are passed over,
// so streams without a film, or with a film no picture reader takes, read the same way.

#include <cstdint>
#include <string>

#include "audio/sound.h"
#include "core/error.h"
#include "core/byte_source.h"

namespace tarnwick {

// The sound of the logical channel of the first sound header. Sample chunks before that
// header, of another channel, or after a header of another format are skipped, each with a
// warning; so are the bytes past a sample chunk's last whole frame. A stream without sound
// chunks is NotThisKind; one whose header cannot be decoded, BadData or Unsupported.
// Counted, the sound has the same facts and warnings, and no samples.
Result<Sound> ReadStreamSound(ByteSource& source, SoundReading reading = SoundReading::Decode);
Result<Sound> ReadStreamSound(const std::string& path, SoundReading reading = SoundReading::Decode);

}  // namespace tarnwick
