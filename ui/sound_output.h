#pragma once
// Where playback sends a sound: the machine's sound device, or a stand-in in tests.

#include <cstdint>

#include "audio/sound.h"

namespace tarnwick {

// Sound servers take rates under this without complaint and then fail on them (a period of
// 0 frames, a division by it): such sounds play silently by the clock instead.
constexpr int32_t kLowestDeviceRate = 1000;
// Whether a sound of `rate` is handed to a sound device at all.
constexpr bool DeviceMayPlayRate(int32_t rate) { return rate >= kLowestDeviceRate && rate <= kMaxSoundRate; }

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Plays `sound` from frame `firstFrame` on; the sound must stay alive until Stop() or the
    // next Start(). False when there is no device to play on or it refuses the sound.
    virtual bool Start(const Sound& sound, int64_t firstFrame) = 0;
    virtual void Stop() = 0;
    // Seconds of sound the device has played since Start().
    virtual double PlayedSeconds() = 0;
    // False once stopped, after the last sample, or when the device failed.
    virtual bool Playing() = 0;
    // How loud the sound plays from now on, this start and the next: 0 silent, 1 as recorded.
    virtual void SetVolume(double volume) = 0;
};

}  // namespace tarnwick
