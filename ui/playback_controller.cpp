/*
 * Decides on each tick whether the frame shown stays, the next is due or the run ends.
 */
#include "ui/playback_controller.h"

namespace tarnwick {

void PlaybackController::Reset(int32_t frameLimit, int32_t delay) {
    playing_ = false;
    frameLimit_ = frameLimit;
    framesPlayed_ = 0;
    delay_ = delay;
}

void PlaybackController::PlayRun(int32_t frameLimit) {
    frameLimit_ = frameLimit;
    framesPlayed_ = 0;
    playing_ = true;
}

void PlaybackController::EndRun() {
    playing_ = false;
    framesPlayed_ = 0;
}

PlaybackController::Tick PlaybackController::OnTick(bool noDelay) {
    if (noDelay)
        delay_ = 0;
    else
        --delay_;
    if (delay_ > 0) return Tick::Wait;
    // Tested only after the delay has run out, so the last frame also stays its full time: with a
    // delay of 3, Wait, Wait, then End.
    if (framesPlayed_ == frameLimit_) {
        EndRun();
        return Tick::End;
    }
    ++framesPlayed_;
    return Tick::Advance;
}

}  // namespace tarnwick
