#pragma once
// The clock of a playback with sound: the sound's own sample clock while the device plays,
// and the monotonic clock on from there once the sound has ended or the device failed,
// so that pictures longer than their sound still run at their speed.

#include <optional>

#include "ui/frame_schedule.h"
#include "ui/sound_output.h"

namespace tarnwick {

class SoundClock final : public PlaybackClock {
public:
    // `startSeconds`: the film's time at the first sample the output plays.
    SoundClock(SoundOutput& output, double startSeconds) : output_(output), start_(startSeconds), last_(startSeconds) {}
    double Seconds() override;

private:
    SoundOutput& output_;
    double start_;
    double last_;
    std::optional<MonotonicClock> afterSound_;
};

}  // namespace tarnwick
