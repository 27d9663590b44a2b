/*
 * Builds and reads the RIFF wrapping of 16-bit PCM sound. Writing goes from WavHeader, which
 * checks the format and length, to WriteWav, which sends the header and then the samples in blocks
 * to an OutputFile and commits it last. Reading walks the chunk list and reports where the samples
 * lie without loading them. Both directions go through one pair of byte helpers, so the result
 * does not depend on the host's byte order.
 */
#include "audio/wav.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/file.h"
#include "core/output_file.h"

namespace tarnwick {
namespace {

// Takes the highest byte first, so 10 27 (hex) gives 0x2710, or 10000. At most four bytes fit the
// result.
uint32_t GetLE(const uint8_t* at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

// Chunks looked at before the samples are given up on: a real file has a few.
constexpr int kMaxWavChunks = 64;

void PutLE(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Samples converted a block at a time, so a long sound needs no second copy in memory.
constexpr std::size_t kBlockSamples = 32768;

}  // namespace

Result<std::array<uint8_t, kWavHeaderBytes>> WavHeader(const SoundFormat& format, std::size_t sampleCount) {
    if (auto bad = CheckSoundFormat(format)) return *bad;
    // Checked before the narrowing below, and with the whole header counted, so neither the data
    // size nor the RIFF size can wrap.
    if (sampleCount > (0xFFFFFFFFu - kWavHeaderBytes) / 2)
        return MakeError(ErrorCode::TooLarge, "the sound is too long for a WAV file");
    const auto dataBytes = static_cast<uint32_t>(sampleCount * 2);
    const auto channels = static_cast<uint32_t>(format.channels);
    const auto rate = static_cast<uint32_t>(format.rate);
    std::array<uint8_t, kWavHeaderBytes> h{};
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out its own tag and size field: 1000 samples give 2000 data bytes and
    // 2036 here.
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

Result<WavSamples> FindWavSamples(const std::string& path) {
    File file = File::OpenRead(path);
    if (!file.IsOpen()) return OpenReadError(errno).InFile(path);
    const int64_t size = file.Size();
    uint8_t head[12];
    if (file.ReadAt(0, head, sizeof head) != sizeof head || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return MakeError(ErrorCode::NotThisKind, "not a WAV file").InFile(path);
    WavSamples found;
    bool haveFormat = false;
    int64_t at = 12;
    // Each pass needs a whole chunk header inside the file and moves on by at least 8 bytes.
    for (int chunk = 0; chunk < kMaxWavChunks && at + 8 <= size; ++chunk) {
        uint8_t header[8];
        if (file.ReadAt(at, header, sizeof header) != sizeof header) break;
        // Held in 64 bits, so a size with its top bit set stays positive and cannot move the walk
        // backwards.
        const int64_t bytes = GetLE(header + 4, 4);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            // A longer format chunk is accepted; its extra bytes are stepped over with the rest of
            // the chunk.
            if (bytes < 16 || file.ReadAt(at + 8, fmt, sizeof fmt) != sizeof fmt)
                return MakeError(ErrorCode::BadData, "its format chunk is cut short").InFile(path);
            if (GetLE(fmt, 2) != 1 || GetLE(fmt + 14, 2) != 16)
                return MakeError(ErrorCode::Unsupported, "not 16-bit integer PCM").InFile(path);
            found.format = {SoundEncoding::Pcm16, static_cast<int32_t>(GetLE(fmt + 4, 4)), static_cast<int32_t>(GetLE(fmt + 2, 2))};
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat) break;
            found.offset = at + 8;
            // A size that runs past the end is cut to what is there: 1000 claimed with 600 left
            // gives 600.
            found.bytes = std::min(bytes, size - found.offset);
            return found;
        }
        // Chunks are padded to an even length that their size does not count: 5 bytes advance the
        // walk by 14.
        at += 8 + bytes + (bytes & 1);
    }
    return MakeError(ErrorCode::BadData, "no format chunk before its samples").InFile(path);
}

Status WriteWav(const std::string& target, const Sound& sound, Naming naming) {
    auto header = WavHeader(sound.format, sound.samples.size());
    if (!header) return std::move(header).error().InFile(target);
    auto out = OutputFile::Create(target, naming);
    if (!out) return std::move(out).error();
    if (auto written = out->Write(header->data(), header->size()); !written) return written;
    // A short sound gets a block of just its own size; an empty one skips the loop and leaves a
    // bare header.
    std::vector<uint8_t> block(2 * std::min(kBlockSamples, sound.samples.size()));
    for (std::size_t from = 0; from < sound.samples.size(); from += kBlockSamples) {
        const std::size_t count = std::min(kBlockSamples, sound.samples.size() - from);
        for (std::size_t i = 0; i < count; ++i) PutLE(block.data() + 2 * i, static_cast<uint16_t>(sound.samples[from + i]), 2);
        if (auto written = out->Write(block.data(), 2 * count); !written) return written;
    }
    // Reached only once every write has succeeded; the error paths above return without
    // committing.
    return out->Commit();
}

}  // namespace tarnwick
