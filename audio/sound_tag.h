#pragma once
// A four-character tag of a sound file as text for a message.

#include <cstdint>
#include <string>

namespace tarnwick {

// The tag's bytes in file order, with bytes that are not printable ASCII as \xHH.
std::string SoundTagText(uint32_t tag);

}  // namespace tarnwick
