#include "audio/wav.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/output_file.h"

namespace tarnwick {
namespace {

void PutLE(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Samples converted a block at a time, so a long sound needs no second copy in memory.
constexpr std::size_t kBlockSamples = 32768;

}  // namespace

Result<std::array<uint8_t, kWavHeaderBytes>> WavHeader(const SoundFormat& format, std::size_t sampleCount) {
    if (auto bad = CheckSoundFormat(format)) return *bad;
    if (sampleCount > (0xFFFFFFFFu - kWavHeaderBytes) / 2)
        return MakeError(ErrorCode::TooLarge, "the sound is too long for a WAV file");
    const auto dataBytes = static_cast<uint32_t>(sampleCount * 2);
    const auto channels = static_cast<uint32_t>(format.channels);
    const auto rate = static_cast<uint32_t>(format.rate);
    std::array<uint8_t, kWavHeaderBytes> h{};
    std::memcpy(h.data(), "RIFF", 4);
    PutLE(h.data() + 4, dataBytes + kWavHeaderBytes - 8, 4);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    PutLE(h.data() + 16, 16, 4);             // format chunk size
    PutLE(h.data() + 20, 1, 2);              // integer PCM
    PutLE(h.data() + 22, channels, 2);
    PutLE(h.data() + 24, rate, 4);
    PutLE(h.data() + 28, rate * channels * 2, 4);  // bytes a second
    PutLE(h.data() + 32, channels * 2, 2);   // bytes a frame
    PutLE(h.data() + 34, 16, 2);             // bits a sample
    std::memcpy(h.data() + 36, "data", 4);
    PutLE(h.data() + 40, dataBytes, 4);
    return h;
}

Status WriteWav(const std::string& target, const Sound& sound, Naming naming) {
    auto header = WavHeader(sound.format, sound.samples.size());
    if (!header) return std::move(header).error().InFile(target);
    auto out = OutputFile::Create(target, naming);
    if (!out) return std::move(out).error();
    if (auto written = out->Write(header->data(), header->size()); !written) return written;
    std::vector<uint8_t> block(2 * std::min(kBlockSamples, sound.samples.size()));
    for (std::size_t from = 0; from < sound.samples.size(); from += kBlockSamples) {
        const std::size_t count = std::min(kBlockSamples, sound.samples.size() - from);
        for (std::size_t i = 0; i < count; ++i) PutLE(block.data() + 2 * i, static_cast<uint16_t>(sound.samples[from + i]), 2);
        if (auto written = out->Write(block.data(), 2 * count); !written) return written;
    }
    return out->Commit();
}

}  // namespace tarnwick
