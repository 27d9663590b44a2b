#pragma once
// The clock of a playback with sound. It runs from the start at the monotonic clock's pace,
// so that the pictures move on while a sound device is still starting, and then follows the
// sound's own sample clock: when the device began late and its sound lags the pictures, the
// clock runs slower until the two meet, holding each frame only a little past its time. Once
// the sound has ended or the device failed, the monotonic clock goes on from there, so that
// pictures longer than their sound still run at their speed.

#include <chrono>

#include "ui/frame_schedule.h"
#include "ui/sound_output.h"

namespace tarnwick {

// The pace of a clock that waits for a late sound: three quarters of real time, so a
// frame of 1/10 s stays at most 1/30 s longer.
inline constexpr double kCatchUpPace = 0.75;

class SoundClock final : public PlaybackClock {
public:
    // `startSeconds`: the film's time at the first sample the output plays.
    SoundClock(SoundOutput& output, double startSeconds);
    double Seconds() override;

private:
    SoundOutput& output_;
    double start_;
    // The time last told, and when it was told.
    double last_;
    std::chrono::steady_clock::time_point lastRead_;
    bool soundEnded_ = false;
};

}  // namespace tarnwick
