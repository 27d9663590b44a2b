#include "ui/frame_schedule.h"

#include <algorithm>
#include <utility>

#include "stream/stream_clock.h"

namespace tarnwick {

FrameSchedule::FrameSchedule(std::vector<double> frameSeconds, double endSeconds)
    : frameSeconds_(std::move(frameSeconds)), endSeconds_(endSeconds) {
    // Kept ascending: a frame whose time steps back is due at once after the one before it,
    // and a playback never waits for a time it has passed.
    for (std::size_t i = 1; i < frameSeconds_.size(); ++i)
        frameSeconds_[i] = std::max(frameSeconds_[i], frameSeconds_[i - 1]);
    if (!frameSeconds_.empty()) endSeconds_ = std::max(endSeconds_, frameSeconds_.back());
}

FrameSchedule FrameSchedule::FromStreamTimes(const std::vector<uint32_t>& times, double endSeconds) {
    std::vector<double> seconds;
    seconds.reserve(times.size());
    for (uint32_t time : times) seconds.push_back(time / kStreamTicksPerSecond);
    FrameSchedule schedule(std::move(seconds), endSeconds);
    const std::size_t n = schedule.frameSeconds_.size();
    if (n >= 2) {
        const double lastEnds = 2 * schedule.frameSeconds_[n - 1] - schedule.frameSeconds_[n - 2];
        schedule.endSeconds_ = std::max(schedule.endSeconds_, lastEnds);
    }
    return schedule;
}

}  // namespace tarnwick
