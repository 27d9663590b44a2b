#pragma once
// Where a decoded sound stands against its stream's clock, so that sound and pictures
// can start together anywhere in a film.

#include <cstdint>

#include "audio/sound.h"

namespace tarnwick {

// The frame (one sample per channel) that plays at `seconds` of the stream's time, found
// from the last sample chunk that starts before it; a sound file starts at 0. Clamped to
// 0 .. Frames().
int64_t SoundFrameAt(const Sound& sound, double seconds);

// When `frame` plays, in seconds of the stream's time.
double SoundSecondsAt(const Sound& sound, int64_t frame);

}  // namespace tarnwick
