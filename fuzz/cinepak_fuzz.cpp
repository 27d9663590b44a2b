// Cinepak frames decoded one after another with one decoder, as a stream plays them.
//
// Input: picture width - 1 and height - 1 (big-endian 16-bit, the low 12 bits used), then
// frames laid end to end. Each frame is cut at the length its own header gives (bytes 1-3),
// or at the end of the input when that length is zero or too long.
//
// A frame announcing kFuzzStrips to 9599 strips has its count taken modulo kFuzzStrips:
// under AddressSanitizer the shadow upkeep of thousands of strips' codebooks costs about
// 100 ms an input, which starves the search; the unit tests cover those counts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "stream/cinepak.h"

namespace {

constexpr int64_t kMaxPixels = 1 << 18;
constexpr int kMaxFrames = 64;
constexpr uint32_t kFuzzStrips = 64;
constexpr uint32_t kUntouched = 0xA5A5A5A5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int32_t width = 1 + ((data[0] << 8 | data[1]) & 0xFFF);
    const int32_t height = static_cast<int32_t>(
        std::min<int64_t>(1 + ((data[2] << 8 | data[3]) & 0xFFF), kMaxPixels / width));
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Exactly the picture, so that a write outside it is caught.
    const std::unique_ptr<uint32_t[]> pixels(new uint32_t[count]);
    std::fill_n(pixels.get(), count, kUntouched);

    tarnwick::CinepakDecoder decoder;

    std::size_t at = 4;
    for (int frame = 0; frame < kMaxFrames && at < size; ++frame) {
        const std::size_t left = size - at;
        std::size_t length = left;
        if (left >= 4) {
            const std::size_t announced = data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3];
            if (announced != 0 && announced <= left) length = announced;
        }
        // A copy of exactly the frame's bytes, so that a read past its end is caught.
        const std::unique_ptr<uint8_t[]> bytes(new uint8_t[length]);
        std::copy_n(data + at, length, bytes.get());
        if (length >= 10) {
            const uint32_t strips = bytes[8] << 8 | bytes[9];
            if (strips >= kFuzzStrips && strips < tarnwick::kCvidMaxStrips) {
                bytes[8] = 0;
                bytes[9] = static_cast<uint8_t>(strips % kFuzzStrips);
            }
        }
        const uint32_t stripsBefore = decoder.stripCount();
        const tarnwick::Status decoded = decoder.DecodeFrame(bytes.get(), length, pixels.get(), width, height);
        if (!decoded)
            tarnwick::fuzz::ExpectRefusal(decoded.error(), {tarnwick::ErrorCode::BadData, tarnwick::ErrorCode::TooLarge,
                                                            tarnwick::ErrorCode::OutOfMemory});
        if (decoder.stripCount() < stripsBefore) tarnwick::fuzz::Fail("strip count went down");
        at += length;
    }
    // Decoded pixels have a zero top byte; the rest keep the fill.
    if (!tarnwick::fuzz::TopBytesAre(pixels.get(), static_cast<int64_t>(count), 1, kUntouched))
        tarnwick::fuzz::Fail("pixel word with a top byte");
    return 0;
}
