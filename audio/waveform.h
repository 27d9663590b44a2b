#pragma once
// A sound shown as a picture: its amplitude over time, one lane and one colour per channel.

#include <cstdint>

#include "audio/sound.h"
#include "core/error.h"
#include "core/picture.h"

namespace tarnwick {

// The sound panel's size.
constexpr int32_t kWaveformWidth = 320;
constexpr int32_t kWaveformHeight = 240;

// `width` x `height` words of 0x00RRGGBB. Each column spans an equal share of the sound and
// draws, in every channel's lane, a line from the lowest to the highest sample in it; a lane
// is split by a line at silence. Refused when a side is not positive or a lane would have
// no row.
Result<Picture> DrawWaveform(const Sound& sound, int32_t width = kWaveformWidth, int32_t height = kWaveformHeight);

// The column of a `width`-column waveform that holds the sound's frame `frame`.
int32_t WaveformColumn(const Sound& sound, int64_t frame, int32_t width = kWaveformWidth);

// The colour of channel `channel`'s lane, and of the lanes' background and silence line.
uint32_t WaveformChannelColour(int32_t channel);
constexpr uint32_t kWaveformBackground = 0x00101820;
constexpr uint32_t kWaveformSilence = 0x00485058;

}  // namespace tarnwick
