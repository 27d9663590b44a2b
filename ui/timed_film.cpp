#include "ui/timed_film.h"

#include <algorithm>

namespace tarnwick {
namespace {

FrameSchedule ScheduleOf(const FilmIndex& index) {
    std::vector<uint32_t> times;
    times.reserve(index.frames.size());
    for (const FilmFrame& frame : index.frames) times.push_back(frame.time);
    return FrameSchedule::FromStreamTimes(times, 0.0);
}

}  // namespace

TimedFilm::TimedFilm(const FilmStream& stream, const FilmIndex& index, std::function<bool()> step)
    : stream_(stream), index_(index), step_(std::move(step)), schedule_(ScheduleOf(index)) {}

void TimedFilm::BeginRun() {
    // The frame shown stays for its own time first; after the last one the walk wraps, so
    // the run starts over from the first.
    shown_ = WalkFrame();
    if (shown_ >= Count() - 1) shown_ = -1;
}

double TimedFilm::ShownSeconds() const { return schedule_.FrameSeconds(std::max(shown_, 0)); }

std::optional<double> TimedFilm::NextSeconds() const {
    if (shown_ + 1 >= Count()) return std::nullopt;
    return schedule_.FrameSeconds(shown_ + 1);
}

bool TimedFilm::Advance() {
    // A frame that fails keeps the one before; the walk moves on all the same. A pause at a
    // stream header moves the walk without a new frame.
    (void)step_();
    const int32_t now = WalkFrame();
    const bool moved = now != shown_ && now >= 0;
    shown_ = now;
    return moved;
}

}  // namespace tarnwick
