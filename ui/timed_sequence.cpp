#include "ui/timed_sequence.h"

#include <algorithm>
#include <climits>
#include <limits>

#include "stream/stream_clock.h"

namespace tarnwick {
namespace {

std::optional<double> StreamSeconds(const FrameSequence& frames, int32_t k) {
    const std::optional<uint32_t> time = frames.StreamTime(static_cast<std::size_t>(k));
    if (!time) return std::nullopt;
    return *time / kStreamTicksPerSecond;
}

}  // namespace

TimedSequence::TimedSequence(FrameSequence& frames, int32_t firstMilliseconds, Show show)
    : frames_(frames), show_(std::move(show)), milliseconds_(firstMilliseconds) {}

bool TimedSequence::Step() {
    Result<Frame> frame = frames_.Next();
    due_ = NextDue();
    shown_ = (shown_ + 1) % Count();
    // A frame that fails keeps the duration of the one before.
    if (!frame) return false;
    milliseconds_ = frame->milliseconds;
    show_(std::move(frame).value());
    return true;
}

void TimedSequence::BeginRun() {
    if (shown_ >= Count() - 1) {
        shown_ = -1;
        milliseconds_ = 0;
    }
    // Without stream times only the time between frames counts.
    due_ = StreamSeconds(frames_, std::max(shown_, 0)).value_or(0.0);
}

std::optional<double> TimedSequence::NextSeconds() const {
    if (shown_ + 1 >= Count()) return std::nullopt;
    return NextDue();
}

double TimedSequence::EndSeconds() const {
    if (shown_ + 1 < Count()) return std::numeric_limits<double>::infinity();
    return due_ + milliseconds_ / 1000.0;
}

int32_t TimedSequence::Count() const {
    return static_cast<int32_t>(std::clamp<std::size_t>(frames_.FrameCount(), 1, INT32_MAX));
}

double TimedSequence::NextDue() const {
    // A stream time earlier than the frame shown counts as that one's.
    if (shown_ + 1 < Count())
        if (const std::optional<double> seconds = StreamSeconds(frames_, shown_ + 1)) return std::max(*seconds, due_);
    return due_ + milliseconds_ / 1000.0;
}

}  // namespace tarnwick
