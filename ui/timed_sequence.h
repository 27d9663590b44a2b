#pragma once
// An animation's or slide show's frames as the window steps them: which one is shown, how
// long it stays, and when it is due in a run at real speed (a slide show's stream times,
// else each frame's own duration after the one before).

#include <functional>

#include "load/frame_sequence.h"
#include "ui/timed_frames.h"

namespace tarnwick {

class TimedSequence final : public TimedFrames {
public:
    using Show = std::function<void(Frame&&)>;
    // `frames` (which must outlive this) stands after its first frame, which stays
    // `firstMilliseconds`; `show` takes every frame stepped to.
    TimedSequence(FrameSequence& frames, int32_t firstMilliseconds, Show show);

    // Steps to the next frame and hands it to `show`; false when it could not be decoded.
    bool Step();
    // The frames are sent at stream times, so a stream's sound can play along.
    bool HasStreamTimes() const { return frames_.StreamTime(0).has_value(); }

    void BeginRun() override;
    double ShownSeconds() const override { return due_; }
    std::optional<double> NextSeconds() const override;
    double EndSeconds() const override;
    bool Advance() override { return Step(); }
    int32_t Count() const override;

private:
    double NextDue() const;

    FrameSequence& frames_;
    Show show_;
    int32_t shown_ = 0;  // -1 before the first frame of a run that starts over
    int32_t milliseconds_;
    double due_ = 0.0;
};

}  // namespace tarnwick
