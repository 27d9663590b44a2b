#pragma once
// Four-character tags of the console's sound files: the names its sound headers give the
// sample coding, and any tag as text for a message.

#include <cstdint>
#include <string>

#include "core/bytes.h"

namespace tarnwick {

constexpr uint32_t kSdx2Tag = MakeTag("SDX2");
constexpr uint32_t kNoneTag = MakeTag("NONE");

// The tag's bytes in file order, with bytes that are not printable ASCII as \xHH.
std::string SoundTagText(uint32_t tag);

}  // namespace tarnwick
