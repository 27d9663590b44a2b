#pragma once
// 16-bit PCM WAV files, little-endian, as every player reads them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/sound.h"
#include "core/error.h"
#include "core/output_file.h"

namespace tarnwick {

constexpr std::size_t kWavHeaderBytes = 44;

// The RIFF header for `sampleCount` samples (all channels); TooLarge when the data would
// not fit the 32-bit sizes of the format.
Result<std::array<uint8_t, kWavHeaderBytes>> WavHeader(const SoundFormat& format, std::size_t sampleCount);

struct WavSamples {
    SoundFormat format;
    int64_t offset = 0;  // of the first sample in the file
    int64_t bytes = 0;   // of samples, as many as the file holds
};
// Where the samples of the 16-bit PCM WAV file at `path` lie; NotThisKind when it is not
// one, Unsupported for other encodings.
Result<WavSamples> FindWavSamples(const std::string& path);

// The sound as the file `target`, written whole or not at all.
Status WriteWav(const std::string& target, const Sound& sound, Naming naming);

}  // namespace tarnwick
