#pragma once
// Hand-made 3DO stream files around real Cinepak frames.

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::testing {

// The frames of a clip file, split by the length each frame's header holds.
std::vector<std::vector<uint8_t>> SplitCinepakClip(const std::vector<uint8_t>& clip);

struct FilmFrame {
    int32_t duration = 1;
    std::vector<uint8_t> cinepak;  // empty: an "SHDR" chunk stands here instead of a frame
};

// A "FILM" stream: its header chunk ("cvid", the size, `frameCount`), then the frames.
std::vector<uint8_t> FilmStream(int32_t width, int32_t height, int32_t frameCount,
                                const std::vector<FilmFrame>& frames);

}  // namespace tarnwick::testing
