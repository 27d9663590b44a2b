#pragma once
// What a run at real speed steps through: the frame shown and those after it, each due at
// a moment of the file's own time, in seconds.

#include <cstdint>
#include <optional>

namespace tarnwick {

class TimedFrames {
public:
    virtual ~TimedFrames() = default;
    // Readies a run from the frame shown; after the last frame a run starts over from the first.
    virtual void BeginRun() = 0;
    // When the frame shown came due: where the run's sound starts.
    virtual double ShownSeconds() const = 0;
    // When the next frame is due; none once the last one is shown.
    virtual std::optional<double> NextSeconds() const = 0;
    // When the last frame is over; later than any moment while that is not known yet.
    virtual double EndSeconds() const = 0;
    // Moves on to the next frame; false when that gave nothing new to draw.
    virtual bool Advance() = 0;
    // How many frames a run has at most: a bound on the steps of one tick.
    virtual int32_t Count() const = 0;
};

}  // namespace tarnwick
