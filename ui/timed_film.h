#pragma once
// A film's frames at their stream times: the frame shown is found from where the open
// stream's walk stands.

#include <functional>

#include "stream/film_index.h"
#include "stream/film_stream.h"
#include "ui/frame_schedule.h"
#include "ui/timed_frames.h"

namespace tarnwick {

class TimedFilm final : public TimedFrames {
public:
    // Both must outlive the run; `index` holds at least one frame. `step` moves the stream
    // on by one film chunk.
    TimedFilm(const FilmStream& stream, const FilmIndex& index, std::function<bool()> step);

    void BeginRun() override;
    double ShownSeconds() const override;
    std::optional<double> NextSeconds() const override;
    double EndSeconds() const override { return schedule_.EndSeconds(); }
    bool Advance() override;
    int32_t Count() const override { return schedule_.Frames(); }

private:
    // The last frame at or before the walk's position, -1 before the first.
    int32_t WalkFrame() const { return index_.FrameAt(stream_.offset()); }

    const FilmStream& stream_;
    const FilmIndex& index_;
    std::function<bool()> step_;
    FrameSchedule schedule_;
    int32_t shown_ = -1;
};

}  // namespace tarnwick
