#include "core/bmp.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "core/output_file.h"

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

// The file's bytes in one block of words. The header takes bytes 2 to 55 of the block,
// so every row starts on a word and is drawn in place.
class BmpBlock {
public:
    bool Build(int32_t width, int32_t height, const BmpRowSource& rows) {
        const uint64_t w = width > 0 ? static_cast<uint64_t>(width) : 0;
        const uint64_t h = height > 0 ? static_cast<uint64_t>(height) : 0;
        const uint64_t imageSize = 4 * w * h;  // both sides fit in 31 bits, so this cannot overflow
        if (imageSize > SIZE_MAX - kLead - kBmpHeaderSize) return false;
        words_.reset(new (std::nothrow) uint32_t[(kLead + kBmpHeaderSize + imageSize) / 4]);
        if (!words_) return false;
        size_ = kBmpHeaderSize + static_cast<std::size_t>(imageSize);
        uint8_t* p = data();
        std::memset(p, 0, kBmpHeaderSize);
        p[0] = 'B';
        p[1] = 'M';
        PutLE32(p + 2, static_cast<uint32_t>(size_));
        PutLE32(p + 10, kBmpHeaderSize);
        PutLE32(p + 14, 40);
        PutLE32(p + 18, static_cast<uint32_t>(w));
        PutLE32(p + 22, static_cast<uint32_t>(h));
        PutLE16(p + 26, 1);
        PutLE16(p + 28, 32);
        PutLE32(p + 34, static_cast<uint32_t>(imageSize));
        uint32_t* row = words_.get() + (kLead + kBmpHeaderSize) / 4;
        for (uint64_t y = w > 0 ? h : 0; y-- > 0; row += w) {
            rows(static_cast<int32_t>(y), row);
            if constexpr (std::endian::native == std::endian::big)
                for (uint64_t x = 0; x < w; ++x) PutLE32(reinterpret_cast<uint8_t*>(row + x), row[x]);
        }
        return true;
    }

    uint8_t* data() { return reinterpret_cast<uint8_t*>(words_.get()) + kLead; }
    std::size_t size() const { return size_; }

private:
    static constexpr uint64_t kLead = 2;
    std::unique_ptr<uint32_t[]> words_;
    std::size_t size_ = 0;
};

BmpRowSource RowsOf(int32_t width, const uint32_t* words) {
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    return [=](int32_t y, uint32_t* row) { std::memcpy(row, words + static_cast<std::size_t>(y) * w, 4 * w); };
}

}  // namespace

std::vector<uint8_t> EncodeBmp(int32_t width, int32_t height, const uint32_t* words) {
    BmpBlock block;
    if (!block.Build(width, height, RowsOf(width, words))) throw std::bad_alloc();
    return {block.data(), block.data() + block.size()};
}

Status WriteBmp(const std::string& path, int32_t width, int32_t height, const uint32_t* words) {
    return WriteBmp(path, width, height, RowsOf(width, words));
}

Status WriteBmp(const std::string& path, int32_t width, int32_t height, const BmpRowSource& rows) {
    BmpBlock block;
    if (!block.Build(width, height, rows))
        return MakeError(ErrorCode::OutOfMemory, "no memory for a picture of " + std::to_string(width) + "x" +
                                                     std::to_string(height))
            .InFile(path);
    return WriteWholeFile(path, block.data(), block.size());
}

}  // namespace tarnwick
