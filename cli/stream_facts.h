#pragma once
// What `info` adds to a stream's line beyond its film header: frames a second and sound.

#include <string>

#include "core/byte_source.h"

namespace tarnwick::cli {

// ", 30 fps, sound SDX2 22050 Hz mono, 12.3 s"; parts that cannot be read are left out.
std::string StreamFilmAndSoundFacts(ByteSource& stream);

}  // namespace tarnwick::cli
