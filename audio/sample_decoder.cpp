/*
 * Expands sample bytes to 16-bit samples with a switch on the encoding. SDX2 bytes are looked up
 * in a table of signed squares built at compile time, and each result is the base for that
 * channel's next odd byte. That state lives in the SampleDecoder, so chunks must be decoded in
 * order.
 */
#include "audio/sample_decoder.h"

#include <algorithm>

namespace tarnwick {
namespace {

// n * |n| * 2 for every signed byte n, indexed by the byte as stored.
constexpr std::array<int32_t, 256> MakeSquares() {
    std::array<int32_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        const int n = static_cast<int8_t>(byte);
        // Byte 0x80 is -128 and gives -32768; 0x7F gives 32258.
        table[static_cast<std::size_t>(byte)] = n * (n < 0 ? -n : n) * 2;
    }
    return table;
}
constexpr std::array<int32_t, 256> kSquares = MakeSquares();

// An odd byte adds to the channel's last sample, an even one stands alone.
inline int32_t Sdx2Step(uint8_t byte, int32_t previous) {
    const int32_t value = (byte & 1) ? previous + kSquares[byte] : kSquares[byte];
    // The clamped value is also the next base: 32000 plus 32258 continues from 32767.
    return std::clamp(value, -32768, 32767);
}

}  // namespace

int32_t DecodeSdx2Mono(const uint8_t* data, std::size_t size, int32_t previous, int16_t* out) {
    for (std::size_t i = 0; i < size; ++i) {
        previous = Sdx2Step(data[i], previous);
        out[i] = static_cast<int16_t>(previous);
    }
    return previous;
}

SampleDecoder::SampleDecoder(const SoundFormat& format)
    : encoding_(format.encoding),
      channels_(std::clamp(format.channels, 1, kMaxSoundChannels)),
      frameBytes_(static_cast<std::size_t>(channels_) * (format.encoding == SoundEncoding::Pcm16 ? 2 : 1)) {}

std::size_t SampleDecoder::Decode(const uint8_t* data, std::size_t size, std::vector<int16_t>& out) {
    const std::size_t frames = size / frameBytes_;
    const std::size_t count = frames * static_cast<std::size_t>(channels_);
    const std::size_t start = out.size();
    out.resize(start + count);
    int16_t* to = out.data() + start;
    switch (encoding_) {
        case SoundEncoding::Pcm8:
            // Scales to the full range: -128 becomes -32768.
            for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<int16_t>(static_cast<int8_t>(data[i]) * 256);
            break;
        case SoundEncoding::Pcm16:
            // High byte first: 0xFF 0x38 gives -200.
            for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<int16_t>(data[2 * i] << 8 | data[2 * i + 1]);
            break;
        case SoundEncoding::Sdx2:
            if (channels_ == 1) {
                previous_[0] = DecodeSdx2Mono(data, count, previous_[0], to);
                break;
            }
            for (std::size_t i = 0; i < count; ++i) {
                // Only whole frames are decoded, so index 0 is the first channel in each call.
                int32_t& previous = previous_[i % static_cast<std::size_t>(channels_)];
                previous = Sdx2Step(data[i], previous);
                to[i] = static_cast<int16_t>(previous);
            }
            break;
    }
    return size - frames * frameBytes_;
}

}  // namespace tarnwick
