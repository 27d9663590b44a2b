#include "ui/real_speed_clock.h"

#include <algorithm>

namespace tarnwick {

SoundClock::SoundClock(SoundOutput& output, double startSeconds)
    : output_(output), start_(startSeconds), last_(startSeconds), lastRead_(std::chrono::steady_clock::now()) {}

double SoundClock::Seconds() {
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    const double passed = std::chrono::duration<double>(now - lastRead_).count();
    lastRead_ = now;
    if (!soundEnded_ && !output_.Playing()) soundEnded_ = true;
    // Nothing played yet: the device is still starting.
    const double played = soundEnded_ ? 0.0 : output_.PlayedSeconds();
    if (soundEnded_ || played <= 0.0) {
        last_ += passed;
        return last_;
    }
    // Never backwards, whatever the device reports; ahead of the pictures, the sound is
    // caught up with at once.
    const double sound = start_ + played;
    last_ += std::max(passed * kCatchUpPace, std::min(passed, sound - last_));
    last_ = std::max(last_, sound);
    return last_;
}

}  // namespace tarnwick
