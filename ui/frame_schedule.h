#pragma once
// When each frame of a film is due in its own time, for playback at real speed: the
// frames' presentation times against a clock that the caller reads.

#include <chrono>
#include <cstdint>
#include <vector>

namespace tarnwick {

// Where a playback stands, in seconds of the film's own time.
class PlaybackClock {
public:
    virtual ~PlaybackClock() = default;
    virtual double Seconds() = 0;
};

// Runs from `startSeconds` on with the machine's monotonic clock.
class MonotonicClock final : public PlaybackClock {
public:
    explicit MonotonicClock(double startSeconds) : start_(startSeconds), origin_(std::chrono::steady_clock::now()) {}
    double Seconds() override {
        return start_ + std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
    }

private:
    double start_;
    std::chrono::steady_clock::time_point origin_;
};

class FrameSchedule {
public:
    FrameSchedule() = default;
    // `frameSeconds`: when each frame is due, in playing order; a time earlier than the one
    // before it counts as that one. The run ends at `endSeconds`, or at the last frame when
    // that comes later.
    FrameSchedule(std::vector<double> frameSeconds, double endSeconds);
    // A film's stream times (ticks); it ends one frame interval after its last frame, or at
    // `endSeconds` when that comes later (a sound that outlasts the pictures).
    static FrameSchedule FromStreamTimes(const std::vector<uint32_t>& times, double endSeconds);

    int32_t Frames() const { return static_cast<int32_t>(frameSeconds_.size()); }
    double FrameSeconds(int32_t frame) const { return frameSeconds_[static_cast<std::size_t>(frame)]; }
    double EndSeconds() const { return endSeconds_; }

private:
    std::vector<double> frameSeconds_;
    double endSeconds_ = 0.0;
};

}  // namespace tarnwick
