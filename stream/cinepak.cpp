#include "stream/cinepak.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "core/byte_reader.h"

namespace tarnwick {
namespace {

constexpr int kDecoded = 0;
constexpr int kTooManyStrips = 2;
constexpr int kNoV4Memory = 3;
constexpr int kNoV1Memory = 4;
constexpr int kTruncated = 5;
constexpr int kBadStrip = 8;

constexpr std::size_t kFrameHeaderSize = 10;
constexpr std::size_t kStripHeaderSize = 12;
constexpr std::size_t kChunkHeaderSize = 4;

// Index i stands for the value i - kClampBias; every colour sum lies in -256..509.
constexpr int kClampBias = 512;
constexpr std::array<uint8_t, 1024> clampTable = [] {
    std::array<uint8_t, 1024> table{};
    for (int i = 0; i < 1024; ++i) {
        const int value = i - kClampBias;
        table[i] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    }
    return table;
}();

uint32_t Clamp(int value) {
    return clampTable[static_cast<std::size_t>(value + kClampBias)];
}

constexpr std::size_t kColourEntrySize = 6;
constexpr std::size_t kGreyEntrySize = 4;

void LoadEntry(cvidcodebook& entry, const uint8_t* bytes, std::size_t entrySize) {
    std::memcpy(entry.y, bytes, 4);
    entry.u = entrySize == kColourEntrySize ? static_cast<int8_t>(bytes[4]) : 0;
    entry.v = entrySize == kColourEntrySize ? static_cast<int8_t>(bytes[5]) : 0;
    const int u = entry.u, v = entry.v;
    const int red = 2 * v, green = -((u + 1) >> 1) - v, blue = 2 * u;
    for (int k = 0; k < 4; ++k) {
        const int y = entry.y[k];
        entry.rgb[k] = Clamp(y + red) << 16 | Clamp(y + green) << 8 | Clamp(y + blue);
    }
}

// Entries past the end of the codebook are read but not stored.
void StoreEntry(cvidcodebook* book, int index, const uint8_t* bytes, std::size_t entrySize) {
    if (index < kCvidCodebookEntries) LoadEntry(book[index], bytes, entrySize);
}

// The picture and the position of the next block. Blocks run left to right, then down
// four rows; pixels outside the picture (right of the width, below the height) are dropped.
class Canvas {
public:
    Canvas(uint32_t* pixels, int32_t width, int32_t height)
        : pixels_(pixels), width_(width > 0 ? width : 0), height_(height > 0 ? height : 0) {}

    // A strip header's "bottom" is the strip's height; rows continue from the last strip.
    void StartStrip(uint16_t stripHeight) {
        bottom_ += stripHeight;
        x_ = 0;
    }
    bool InStrip() const { return y_ < bottom_; }

    void Advance() {
        if (width_ - x_ <= 4) {
            x_ = 0;
            y_ += 4;
        } else {
            x_ += 4;
        }
    }

    void DrawV1(const cvidcodebook& e) {
        const uint32_t a = e.rgb[0], b = e.rgb[1], c = e.rgb[2], d = e.rgb[3];
        const uint32_t block[16] = {a, a, b, b, a, a, b, b, c, c, d, d, c, c, d, d};
        Put(block);
    }

    void DrawV4(const cvidcodebook& e0, const cvidcodebook& e1, const cvidcodebook& e2,
                const cvidcodebook& e3) {
        const uint32_t block[16] = {
            e0.rgb[0], e0.rgb[1], e1.rgb[0], e1.rgb[1], e0.rgb[2], e0.rgb[3], e1.rgb[2], e1.rgb[3],
            e2.rgb[0], e2.rgb[1], e3.rgb[0], e3.rgb[1], e2.rgb[2], e2.rgb[3], e3.rgb[2], e3.rgb[3],
        };
        Put(block);
    }

private:
    void Put(const uint32_t (&block)[16]) {
        if (x_ <= width_ - 4 && y_ <= height_ - 4) {
            for (int r = 0; r < 4; ++r) std::memcpy(Row(r), block + 4 * r, 16);
            return;
        }
        if (y_ >= height_ || x_ >= width_) return;
        const std::size_t bytes = static_cast<std::size_t>(width_ - x_ < 4 ? width_ - x_ : 4) * 4;
        for (int r = 0; r < 4 && y_ + r < height_; ++r) std::memcpy(Row(r), block + 4 * r, bytes);
    }

    uint32_t* Row(int r) const {
        return pixels_ + static_cast<std::ptrdiff_t>(y_ + r) * width_ + x_;
    }

    uint32_t* pixels_;
    int32_t width_, height_;
    int32_t x_ = 0, y_ = 0, bottom_ = 0;
};

struct StripBooks {
    cvidcodebook* v4;
    cvidcodebook* v1;
};

// Each loader reads the payload at the cursor and returns false when the data ends first.

bool LoadFull(ByteReader& in, int payload, cvidcodebook* book, std::size_t entrySize) {
    const int count = payload / static_cast<int>(entrySize);
    for (int index = 0; index < count; ++index) {
        const uint8_t* bytes = in.Take(entrySize);
        if (!bytes) return false;
        StoreEntry(book, index, bytes, entrySize);
    }
    return true;
}

bool LoadSelective(ByteReader& in, int payload, cvidcodebook* book, std::size_t entrySize) {
    const int size = static_cast<int>(entrySize);
    int index = 0;
    while (payload > 3) {
        uint32_t flags;
        if (!in.BE32(flags)) return false;
        payload -= 4;
        for (uint32_t mask = 0x80000000u; mask && payload >= size; mask >>= 1, ++index) {
            if (!(flags & mask)) continue;
            const uint8_t* bytes = in.Take(entrySize);
            if (!bytes) return false;
            payload -= size;
            StoreEntry(book, index, bytes, entrySize);
        }
    }
    return true;
}

bool DrawV1(ByteReader& in, Canvas& canvas, const cvidcodebook* book) {
    const uint8_t* index = in.Take(1);
    if (!index) return false;
    canvas.DrawV1(book[index[0]]);
    return true;
}

bool DrawV4(ByteReader& in, Canvas& canvas, const cvidcodebook* book) {
    const uint8_t* index = in.Take(4);
    if (!index) return false;
    canvas.DrawV4(book[index[0]], book[index[1]], book[index[2]], book[index[3]]);
    return true;
}

// A V4 block (four index bytes) or a V1 block (one), counted off the payload.
bool DrawBlock(bool v4, ByteReader& in, int& payload, Canvas& canvas, const StripBooks& books) {
    if (v4) {
        payload -= 4;
        return DrawV4(in, canvas, books.v4);
    }
    payload -= 1;
    return DrawV1(in, canvas, books.v1);
}

// The flag bits, not the chunk size, say how many blocks follow; the size only decides
// when the loops stop, so the indices may run on into the next chunk's bytes.

bool DrawKeyBlocks(ByteReader& in, int payload, Canvas& canvas, const StripBooks& books) {
    while (payload > 0 && canvas.InStrip()) {
        uint32_t flags;
        if (!in.BE32(flags)) return false;
        payload -= 4;
        for (uint32_t mask = 0x80000000u; mask && canvas.InStrip(); mask >>= 1) {
            if (!DrawBlock(flags & mask, in, payload, canvas, books)) return false;
            canvas.Advance();
        }
    }
    return true;
}

bool DrawChangedBlocks(ByteReader& in, int payload, Canvas& canvas, const StripBooks& books) {
    while (payload > 3 && canvas.InStrip()) {
        uint32_t flags;
        if (!in.BE32(flags)) return false;
        payload -= 4;
        for (uint32_t mask = 0x80000000u; mask && canvas.InStrip(); mask >>= 1) {
            if (flags & mask) {
                // The kind bit follows the replace bit, in the next flag word if need be.
                if (mask == 1) {
                    if (payload < 0) return true;
                    if (!in.BE32(flags)) return false;
                    payload -= 4;
                    mask = 0x80000000u;
                } else {
                    mask >>= 1;
                }
                if (!DrawBlock(flags & mask, in, payload, canvas, books)) return false;
            }
            canvas.Advance();
        }
    }
    return true;
}

bool DrawV1Blocks(ByteReader& in, int payload, Canvas& canvas, const StripBooks& books) {
    for (; payload > 0 && canvas.InStrip(); --payload) {
        if (!DrawV1(in, canvas, books.v1)) return false;
        canvas.Advance();
    }
    return true;
}

// One chunk of a strip, the cursor at its payload. Unknown ids are skipped.
bool DecodeChunk(uint16_t id, ByteReader& in, int payload, Canvas& canvas,
                 const StripBooks& books) {
    switch (id) {
        case 0x2000: return LoadFull(in, payload, books.v4, kColourEntrySize);
        case 0x2100: return LoadSelective(in, payload, books.v4, kColourEntrySize);
        case 0x2200: return LoadFull(in, payload, books.v1, kColourEntrySize);
        case 0x2300: return LoadSelective(in, payload, books.v1, kColourEntrySize);
        case 0x2400: return LoadFull(in, payload, books.v4, kGreyEntrySize);
        case 0x2500: return LoadSelective(in, payload, books.v4, kGreyEntrySize);
        case 0x2600: return LoadFull(in, payload, books.v1, kGreyEntrySize);
        case 0x2700: return LoadSelective(in, payload, books.v1, kGreyEntrySize);
        case 0x3000: return DrawKeyBlocks(in, payload, canvas, books);
        case 0x3100: return DrawChangedBlocks(in, payload, canvas, books);
        case 0x3200: return DrawV1Blocks(in, payload, canvas, books);
        default: return true;
    }
}

bool IsStripHeader(uint16_t id) {
    return id == 0x1000 || id == 0x1100;
}

CvidCodebookStorage AllocateCodebooks(uint32_t count) {
    return CvidCodebookStorage(static_cast<cvidcodebook*>(
        std::calloc(std::size_t{count} * kCvidCodebookEntries, sizeof(cvidcodebook))));
}

// Gives the strip indices from stripCount up to `strips` their codebooks; 0 or the
// failing code, with stripCount unchanged.
int AddStrips(cvidinfo& context, uint32_t strips) {
    const uint32_t first = context.stripCount, count = strips - first;
    CvidCodebookStorage v4 = AllocateCodebooks(count);
    if (!v4) return kNoV4Memory;
    CvidCodebookStorage v1 = AllocateCodebooks(count);
    if (!v1) return kNoV1Memory;
    for (uint32_t i = 0; i < count; ++i) {
        context.v4Codebooks[first + i] = v4.get() + std::size_t{i} * kCvidCodebookEntries;
        context.v1Codebooks[first + i] = v1.get() + std::size_t{i} * kCvidCodebookEntries;
    }
    context.v4Storage[first] = std::move(v4);
    context.v1Storage[first] = std::move(v1);
    context.stripCount = strips;
    return kDecoded;
}

// Finds the strip header from `next` on, checks it and decodes the strip's chunks; `next`
// ends after the strip's last chunk. 0 or the failing code.
int DecodeStrip(ByteReader& frame, std::size_t& next, Canvas& canvas, const StripBooks& books,
                int32_t width, int32_t height) {
    // Other chunks (3DO files put a 6-byte one before the first strip) are stepped over.
    uint16_t id, size;
    for (;;) {
        if (!frame.Seek(next) || !frame.BE16(id) || !frame.BE16(size)) return kTruncated;
        if (IsStripHeader(id)) break;
        if (size == 0 || !frame.Seek(next + size)) return kTruncated;
        next += size;
    }
    uint16_t top, left, bottom, right;
    if (!frame.BE16(top) || !frame.BE16(left) || !frame.BE16(bottom) || !frame.BE16(right))
        return kTruncated;
    if (top != 0 && left != 0 && right != width && bottom != height) return kBadStrip;
    canvas.StartStrip(bottom);

    next += kStripHeaderSize;
    for (int remaining = size - static_cast<int>(kStripHeaderSize); remaining > 0;) {
        uint16_t chunkId, chunkSize;
        if (!frame.Seek(next) || !frame.BE16(chunkId) || !frame.BE16(chunkSize)) return kTruncated;
        if (chunkSize == 0) return kTruncated;
        const int payload = chunkSize - static_cast<int>(kChunkHeaderSize);
        if (!DecodeChunk(chunkId, frame, payload, canvas, books)) return kTruncated;
        remaining -= chunkSize;
        next += chunkSize;
    }
    return kDecoded;
}

constexpr std::size_t kCodebookBytes = sizeof(cvidcodebook) * kCvidCodebookEntries;

}  // namespace

void CvidCodebookFree::operator()(cvidcodebook* books) const {
    std::free(books);
}

cvidinfo* CvidCreate() {
    return new (std::nothrow) cvidinfo();
}

void CvidFree(cvidinfo* context) {
    delete context;
}

int CvidDecodeFrame(cvidinfo* context, const uint8_t* data, int32_t length, uint32_t* pixels,
                    int32_t width, int32_t height) {
    ByteReader frame(data, length > 0 ? static_cast<std::size_t>(length) : 0);
    const uint8_t* header = frame.Take(kFrameHeaderSize);
    if (!header) return kTruncated;
    const uint32_t strips = static_cast<uint32_t>(header[8] << 8 | header[9]);
    if (strips > context->stripCount) {
        if (strips >= kCvidMaxStrips) return kTooManyStrips;
        if (const int failed = AddStrips(*context, strips)) return failed;
    }

    Canvas canvas(pixels, width, height);
    std::size_t next = kFrameHeaderSize;
    for (uint32_t i = 0; i < strips; ++i) {
        const StripBooks books{context->v4Codebooks[i], context->v1Codebooks[i]};
        if (i > 0) {
            std::memcpy(books.v4, context->v4Codebooks[i - 1], kCodebookBytes);
            std::memcpy(books.v1, context->v1Codebooks[i - 1], kCodebookBytes);
        }
        if (const int failed = DecodeStrip(frame, next, canvas, books, width, height))
            return failed;
    }
    return kDecoded;
}

}  // namespace tarnwick
