#pragma once
// Slide shows as the benchmarks open them: the 320x240 16-bit IMAG of the picture benchmarks
// sent in pieces of 16 KiB, one slide a second, with or without a second of sound after each.

#include <cstdint>
#include <vector>

namespace tarnwick::bench {

// `slides` copies of the slide; with `sound`, a sound header first and a second of 16-bit
// mono sound at 22050 Hz after each slide, at its stream time.
std::vector<uint8_t> SlideShowFile(int slides, bool sound);
// The slide's IMAG as a file of its own.
std::vector<uint8_t> SlidePictureFile();

}  // namespace tarnwick::bench
