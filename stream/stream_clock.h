#pragma once
// The clock of a stream's times: the console's audio clock, one tick every 184 samples at
// 44,100 Hz, so a tick is 184/44100 of a second.

#include <cstdint>

namespace tarnwick {

constexpr int32_t kAudioClockHz = 44100;
constexpr int32_t kSamplesPerStreamTick = 184;
constexpr double kStreamTicksPerSecond = static_cast<double>(kAudioClockHz) / kSamplesPerStreamTick;

}  // namespace tarnwick
