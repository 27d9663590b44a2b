#pragma once
// The window's playback at the frames' own pace: whether a run plays, how many frames it has
// shown and may show, and how many timer ticks the frame shown still stays. The window's
// timer ticks every kTickMilliseconds; a film frame's duration counts those ticks.

#include <cstdint>

namespace tarnwick {

constexpr int32_t kTickMilliseconds = 10;
// Ticks a frame of `milliseconds` stays, a part of a tick counted whole.
constexpr int32_t TicksOf(int32_t milliseconds) { return (milliseconds + kTickMilliseconds - 1) / kTickMilliseconds; }
constexpr int64_t MillisecondsOf(int32_t ticks) { return int64_t{kTickMilliseconds} * ticks; }

class PlaybackController {
public:
    // What one timer tick of a run does.
    enum class Tick { Wait, Advance, End };

    // The frames of a newly shown file (or none): stopped, nothing played, runs of
    // `frameLimit` frames, the frame shown staying `delay` ticks.
    void Reset(int32_t frameLimit, int32_t delay);
    bool Playing() const { return playing_; }
    int32_t FramesPlayed() const { return framesPlayed_; }
    int32_t FrameLimit() const { return frameLimit_; }
    // Ticks the frame shown still stays.
    int32_t Delay() const { return delay_; }

    // A run goes on from where the last one stopped, counting on.
    void Play() { playing_ = true; }
    // A run of `frameLimit` frames, counted from none.
    void PlayRun(int32_t frameLimit);
    void Stop() { playing_ = false; }
    // The run is over: the next one counts from none again.
    void EndRun();
    // A frame was read that stays `ticks`.
    void SetDelay(int32_t ticks) { delay_ = ticks; }
    // A frame came due by another clock (a run at real speed).
    void CountFrame() { ++framesPlayed_; }
    // One timer tick: the frame shown waits out its delay (none with `noDelay`); then the next
    // frame is due and counted, or the run is over at its limit (and ended).
    Tick OnTick(bool noDelay);

private:
    bool playing_ = false;
    int32_t frameLimit_ = 0;
    int32_t framesPlayed_ = 0;
    // Ticks until the next frame is due; keeps counting down below 0 while no frame is read.
    int32_t delay_ = 0;
};

}  // namespace tarnwick
