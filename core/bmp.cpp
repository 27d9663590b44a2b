#include "core/bmp.h"

#include "core/file.h"

namespace tarnwick {
namespace {

void PutLE16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLE32(uint8_t* p, uint32_t v) {
    PutLE16(p, v);
    PutLE16(p + 2, v >> 16);
}

}  // namespace

std::vector<uint8_t> EncodeBmp(int32_t width, int32_t height, const uint32_t* words) {
    const uint64_t w = width > 0 ? static_cast<uint64_t>(width) : 0;
    const uint64_t h = height > 0 ? static_cast<uint64_t>(height) : 0;
    const uint64_t imageSize = 4 * w * h;
    std::vector<uint8_t> out(kBmpHeaderSize + imageSize);
    uint8_t* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    PutLE32(p + 2, static_cast<uint32_t>(out.size()));
    PutLE32(p + 10, kBmpHeaderSize);
    PutLE32(p + 14, 40);
    PutLE32(p + 18, static_cast<uint32_t>(w));
    PutLE32(p + 22, static_cast<uint32_t>(h));
    PutLE16(p + 26, 1);
    PutLE16(p + 28, 32);
    PutLE32(p + 34, static_cast<uint32_t>(imageSize));
    uint8_t* row = p + kBmpHeaderSize;
    for (uint64_t y = h; y-- > 0; row += 4 * w) {
        const uint32_t* src = words + y * w;
        for (uint64_t x = 0; x < w; ++x) PutLE32(row + 4 * x, src[x]);
    }
    return out;
}

bool WriteBmp(const std::string& path, int32_t width, int32_t height, const uint32_t* words) {
    const std::vector<uint8_t> bytes = EncodeBmp(width, height, words);
    File file = File::Create(path);
    if (!file.IsOpen()) return false;
    const bool written = file.Write(bytes.data(), bytes.size());
    return file.Close() && written;
}

}  // namespace tarnwick
