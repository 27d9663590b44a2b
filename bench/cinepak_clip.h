#pragma once
// A Cinepak clip that FFmpeg encodes from its test pattern, for the benchmarks.

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::bench {

struct CinepakClip {
    std::vector<std::vector<uint8_t>> frames;  // each a whole Cinepak frame
    std::string error;                         // why there are no frames
};

// 320x240, 100 frames, a key frame every 10, three strips; made in a temporary folder
// that is removed afterwards. Without ffmpeg the clip is empty and `error` says why.
CinepakClip MakeCinepakClip();

}  // namespace tarnwick::bench
