/*
 * Writes and reads 32-bit uncompressed BMP files in memory, and writes them to disk. EncodeBmp and
 * both forms of WriteBmp have BmpBlock lay out the file, asking a BmpRowSource for each row;
 * RowsOf adapts a plain array of words to that. BmpSize and DecodeBmp share ReadBmpHeader, which
 * must succeed before a pixel is read. Files are written bottom row first, while reading takes
 * either row order.
 */
#include "core/bmp.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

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
    // Lays out the whole file, and returns false when it cannot be held in memory. For a 2x2
    // picture imageSize is 16, the block takes (2 + 54 + 16) / 4 = 18 words and size_ is 70. A
    // side of zero or less counts as 0 and gives a header without pixels.
    bool Build(int32_t width, int32_t height, const BmpRowSource& rows) {
        const uint64_t w = width > 0 ? static_cast<uint64_t>(width) : 0;
        const uint64_t h = height > 0 ? static_cast<uint64_t>(height) : 0;
        const uint64_t imageSize = 4 * w * h;  // both sides fit in 31 bits, so this cannot overflow
        if (imageSize > SIZE_MAX - kLead - kBmpHeaderSize) return false;
        words_.reset(new (std::nothrow) uint32_t[(kLead + kBmpHeaderSize + imageSize) / 4]);
        if (!words_) return false;
        size_ = kBmpHeaderSize + static_cast<std::size_t>(imageSize);
        uint8_t* p = data();
        // Fields not set below stay 0, among them the compression at offset 30, where 0 means
        // uncompressed.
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
        // y counts down from h - 1 while row moves forward, which puts the bottom row first; with
        // no width there is nothing to draw and rows is not called.
        for (uint64_t y = w > 0 ? h : 0; y-- > 0; row += w) {
            rows(static_cast<int32_t>(y), row);
            // The words are drawn in the machine's order and BMP is little-endian, so a big-endian
            // machine swaps each in place.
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

uint32_t LE32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

// The function keeps only the pointer, so words must outlive its use; rows lie top first and
// without gaps, w words each.
BmpRowSource RowsOf(int32_t width, const uint32_t* words) {
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    return [=](int32_t y, uint32_t* row) { std::memcpy(row, words + static_cast<std::size_t>(y) * w, 4 * w); };
}

}  // namespace

std::vector<uint8_t> EncodeBmp(int32_t width, int32_t height, const uint32_t* words) {
    BmpBlock block;
    // There is no error result here, so a lack of memory is thrown; WriteBmp returns it as an
    // error instead.
    if (!block.Build(width, height, RowsOf(width, words))) throw std::bad_alloc();
    return {block.data(), block.data() + block.size()};
}

bool IsBmp(const uint8_t* data, std::size_t size) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }

namespace {

struct BmpHeader {
    PictureSize size;
    bool topDown = false;
    uint32_t pixelsAt = 0;
};

// The header of a BMP file as Tarnwick reads them, checked against the file's size.
Result<BmpHeader> ReadBmpHeader(const uint8_t* data, std::size_t size, int64_t pixelLimit) {
    if (!IsBmp(data, size)) return MakeError(ErrorCode::NotThisKind, "not a BMP file");
    if (size < kBmpHeaderSize) return MakeError(ErrorCode::BadData, "the BMP file is cut short");
    const uint32_t pixelsAt = LE32(data + 10);
    const auto width = static_cast<int32_t>(LE32(data + 18));
    const auto rawHeight = static_cast<int32_t>(LE32(data + 22));
    const uint32_t bits = data[28] | data[29] << 8;
    const uint32_t compression = LE32(data + 30);
    if (LE32(data + 14) < 40 || bits != 32 || compression != 0)
        return MakeError(ErrorCode::Unsupported, "only uncompressed 32-bit BMP files are read");
    // INT32_MIN has no positive counterpart in 32 bits, so it must go before the sign is turned
    // below.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
        return MakeError(ErrorCode::BadData, "the BMP picture has no pixels");
    const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (int64_t{width} * height > pixelLimit)
        return MakeError(ErrorCode::TooLarge, "the BMP picture of " + std::to_string(width) + "x" +
                                                  std::to_string(height) + " has over " + std::to_string(pixelLimit) +
                                                  " pixels");
    const uint64_t stride = 4 * static_cast<uint64_t>(width);
    // pixelsAt is compared first, or size - pixelsAt would wrap around. A 2x2 picture with its
    // pixels at 54 needs 70 bytes; more are accepted, 69 are not.
    if (pixelsAt > size || stride * static_cast<uint64_t>(height) > size - pixelsAt)
        return MakeError(ErrorCode::BadData, "the BMP file is cut short");
    return BmpHeader{{width, height}, rawHeight < 0, pixelsAt};
}

}  // namespace

Result<PictureSize> BmpSize(const uint8_t* data, std::size_t size, int64_t pixelLimit) {
    Result<BmpHeader> header = ReadBmpHeader(data, size, pixelLimit);
    if (!header) return std::move(header).error();
    return header->size;
}

Result<Picture> DecodeBmp(const uint8_t* data, std::size_t size, int64_t pixelLimit) {
    Result<BmpHeader> header = ReadBmpHeader(data, size, pixelLimit);
    if (!header) return std::move(header).error();
    const auto [width, height] = header->size;
    const uint32_t pixelsAt = header->pixelsAt;
    const uint64_t stride = 4 * static_cast<uint64_t>(width);
    Result<Picture> picture = Picture::Allocate(width, height, PixelOrder::RedLow);
    if (!picture) return std::move(picture).error();
    for (int32_t y = 0; y < height; ++y) {
        // In a bottom-up file of 3 rows, row 0 of the picture comes from stored row 2.
        const uint8_t* in = data + pixelsAt + stride * static_cast<uint64_t>(header->topDown ? y : height - 1 - y);
        uint32_t* out = picture->row(y);
        // Bytes 10 20 30 00 (hex) become 0x00102030, red lowest; a fourth byte of 0xFF gives
        // 0xFF000000 whatever the colour.
        for (int32_t x = 0; x < width; ++x, in += 4)
            out[x] = in[3] == 0xFF ? 0xFF000000u : uint32_t{in[2]} | uint32_t{in[1]} << 8 | uint32_t{in[0]} << 16;
    }
    return picture;
}

Status WriteBmp(const std::string& path, Naming naming, int32_t width, int32_t height, const uint32_t* words) {
    return WriteBmp(path, naming, width, height, RowsOf(width, words));
}

Status WriteBmp(const std::string& path, Naming naming, int32_t width, int32_t height, const BmpRowSource& rows) {
    BmpBlock block;
    if (!block.Build(width, height, rows))
        return MakeError(ErrorCode::OutOfMemory, "no memory for a picture of " + std::to_string(width) + "x" +
                                                     std::to_string(height))
            .InFile(path);
    return WriteWholeFile(path, block.data(), block.size(), naming);
}

}  // namespace tarnwick
