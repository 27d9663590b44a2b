#pragma once
// Turns the sample bytes of a sound, chunk after chunk, into 16-bit samples. SDX2 keeps
// each channel's last sample from one chunk to the next; every chunk starts with the left
// channel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/sound.h"

namespace tarnwick {

class SampleDecoder {
public:
    explicit SampleDecoder(const SoundFormat& format);

    // Input bytes one frame (a sample of every channel) takes.
    std::size_t FrameBytes() const { return frameBytes_; }

    // Appends the samples of the whole frames in `data` to `out`; returns the bytes left
    // over after the last whole frame, which are not used.
    std::size_t Decode(const uint8_t* data, std::size_t size, std::vector<int16_t>& out);

private:
    SoundEncoding encoding_;
    int32_t channels_;
    std::size_t frameBytes_;
    std::array<int32_t, kMaxSoundChannels> previous_{};
};

// SDX2 bytes of one channel into `out` (room for `size` samples), from `previous`;
// returns the last sample. The building block of SampleDecoder, open for the benchmark.
int32_t DecodeSdx2Mono(const uint8_t* data, std::size_t size, int32_t previous, int16_t* out);

}  // namespace tarnwick
