#include "stream/cinepak.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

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

constexpr std::size_t kColourEntrySize = 6;
constexpr std::size_t kGreyEntrySize = 4;

template <std::size_t kEntrySize>
void LoadEntry(CodebookEntry& entry, const uint8_t* bytes) {
    std::memcpy(entry.y, bytes, 4);
    if constexpr (kEntrySize == kGreyEntrySize) {
        entry.u = entry.v = 0;
        for (int k = 0; k < 4; ++k) entry.rgb[k] = bytes[k] * 0x010101u;
    } else {
        entry.u = static_cast<int8_t>(bytes[4]);
        entry.v = static_cast<int8_t>(bytes[5]);
        const int u = entry.u, v = entry.v;
        // Each channel's clamp, already offset by its colour difference.
        const uint8_t* red = clampTable.data() + kClampBias + 2 * v;
        const uint8_t* green = clampTable.data() + kClampBias - ((u + 1) >> 1) - v;
        const uint8_t* blue = clampTable.data() + kClampBias + 2 * u;
        for (int k = 0; k < 4; ++k) {
            const uint8_t y = bytes[k];
            entry.rgb[k] = uint32_t{red[y]} << 16 | uint32_t{green[y]} << 8 | blue[y];
        }
    }
}

// Entries past the end of the codebook are read but not stored.
template <std::size_t kEntrySize>
void StoreEntry(CodebookEntry* book, int index, const uint8_t* bytes) {
    if (index < kCvidCodebookEntries) LoadEntry<kEntrySize>(book[index], bytes);
}

// A block that reaches past the picture's right or bottom edge; kept out of line, away
// from the common case.
[[gnu::noinline]] void PutClippedBlock(uint32_t* pixels, int32_t width, int32_t height, int32_t x,
                                       int32_t y, const uint32_t (&block)[16]) {
    if (y >= height || x >= width) return;
    const std::size_t bytes = static_cast<std::size_t>(width - x < 4 ? width - x : 4) * 4;
    for (int r = 0; r < 4 && y + r < height; ++r)
        std::memcpy(pixels + static_cast<std::ptrdiff_t>(y + r) * width + x, block + 4 * r, bytes);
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

    // Moves on by `count` blocks as that many calls of Advance would, but a row at a time,
    // and only while the position is inside the strip.
    void Skip(int count) {
        while (count > 0 && InStrip()) {
            const int32_t leftInRow = width_ > x_ ? (width_ - x_ - 1) / 4 + 1 : 1;
            if (count < leftInRow) {
                x_ += 4 * count;
                return;
            }
            count -= leftInRow;
            x_ = 0;
            y_ += 4;
        }
    }

    bool Drew() const { return drew_; }

    [[gnu::always_inline]] void DrawV1(const CodebookEntry& e) {
        drew_ = true;
        const uint32_t a = e.rgb[0], b = e.rgb[1], c = e.rgb[2], d = e.rgb[3];
        if (Inside()) {
            const uint32_t top[4] = {a, a, b, b}, bottom[4] = {c, c, d, d};
            std::memcpy(Row(0), top, 16);
            std::memcpy(Row(1), top, 16);
            std::memcpy(Row(2), bottom, 16);
            std::memcpy(Row(3), bottom, 16);
        } else {
            const uint32_t block[16] = {a, a, b, b, a, a, b, b, c, c, d, d, c, c, d, d};
            PutClipped(block);
        }
    }

    [[gnu::always_inline]] void DrawV4(const CodebookEntry& e0, const CodebookEntry& e1,
                                       const CodebookEntry& e2, const CodebookEntry& e3) {
        drew_ = true;
        if (Inside()) {
            // Each entry is a 2x2 square: its words 0-1 form one row, 2-3 the next.
            std::memcpy(Row(0), e0.rgb, 8);
            std::memcpy(Row(0) + 2, e1.rgb, 8);
            std::memcpy(Row(1), e0.rgb + 2, 8);
            std::memcpy(Row(1) + 2, e1.rgb + 2, 8);
            std::memcpy(Row(2), e2.rgb, 8);
            std::memcpy(Row(2) + 2, e3.rgb, 8);
            std::memcpy(Row(3), e2.rgb + 2, 8);
            std::memcpy(Row(3) + 2, e3.rgb + 2, 8);
        } else {
            const uint32_t block[16] = {
                e0.rgb[0], e0.rgb[1], e1.rgb[0], e1.rgb[1], e0.rgb[2], e0.rgb[3],
                e1.rgb[2], e1.rgb[3], e2.rgb[0], e2.rgb[1], e3.rgb[0], e3.rgb[1],
                e2.rgb[2], e2.rgb[3], e3.rgb[2], e3.rgb[3],
            };
            PutClipped(block);
        }
    }

private:
    bool Inside() const { return x_ <= width_ - 4 && y_ <= height_ - 4; }

    uint32_t* Row(int r) const {
        return pixels_ + static_cast<std::ptrdiff_t>(y_ + r) * width_ + x_;
    }

    void PutClipped(const uint32_t (&block)[16]) const {
        PutClippedBlock(pixels_, width_, height_, x_, y_, block);
    }

    uint32_t* pixels_;
    int32_t width_, height_;
    int32_t x_ = 0, y_ = 0, bottom_ = 0;
    bool drew_ = false;
};

struct StripBooks {
    CodebookEntry* v4;
    CodebookEntry* v1;
};

// Each loader reads the payload at the cursor and returns false when the data ends first.

template <std::size_t kEntrySize>
bool LoadFull(ByteReader& in, int payload, CodebookEntry* book) {
    const int count = payload / static_cast<int>(kEntrySize);
    for (int index = 0; index < count; ++index) {
        const uint8_t* bytes = in.Take(kEntrySize);
        if (!bytes) return false;
        StoreEntry<kEntrySize>(book, index, bytes);
    }
    return true;
}

template <std::size_t kEntrySize>
bool LoadSelective(ByteReader& in, int payload, CodebookEntry* book) {
    constexpr int kSize = static_cast<int>(kEntrySize);
    int index = 0;
    while (payload > 3) {
        uint32_t flags;
        if (!in.BE32(flags)) return false;
        payload -= 4;
        for (uint32_t mask = 0x80000000u; mask && payload >= kSize; mask >>= 1, ++index) {
            if (!(flags & mask)) continue;
            const uint8_t* bytes = in.Take(kEntrySize);
            if (!bytes) return false;
            payload -= kSize;
            StoreEntry<kEntrySize>(book, index, bytes);
        }
    }
    return true;
}

[[gnu::always_inline]] inline bool DrawV1(ByteReader& in, Canvas& canvas,
                                          const CodebookEntry* book) {
    const uint8_t* index = in.Take(1);
    if (!index) return false;
    canvas.DrawV1(book[index[0]]);
    return true;
}

[[gnu::always_inline]] inline bool DrawV4(ByteReader& in, Canvas& canvas,
                                          const CodebookEntry* book) {
    const uint8_t* index = in.Take(4);
    if (!index) return false;
    canvas.DrawV4(book[index[0]], book[index[1]], book[index[2]], book[index[3]]);
    return true;
}

// A V4 block (four index bytes) or a V1 block (one), counted off the payload.
[[gnu::always_inline]] inline bool DrawBlock(bool v4, ByteReader& in, int& payload, Canvas& canvas,
                                             const StripBooks& books) {
    if (v4) {
        payload -= 4;
        return DrawV4(in, canvas, books.v4);
    }
    payload -= 1;
    return DrawV1(in, canvas, books.v1);
}

// The flag bits, not the chunk size, say how many blocks follow; the size only decides
// when the loops stop. The reader holds this chunk's bytes alone, so a block whose indices
// would run past its end cuts the frame short.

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
        for (uint32_t mask = 0x80000000u; mask && canvas.InStrip();) {
            if (!(flags & mask)) {
                // A run of clear bits: that many blocks stay as they are.
                const uint32_t after = flags & (mask - 1);
                const int run = std::countl_zero(after) - std::countl_zero(mask);
                canvas.Skip(run);
                mask = after ? mask >> run : 0;
                continue;
            }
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
            mask >>= 1;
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

// Blocks are drawn through local copies of the cursor and the canvas, so that their fields
// stay in registers: the originals' could alias the pixel stores.
template <auto kDraw>
bool DrawBlocks(ByteReader& in, int payload, Canvas& canvas, const StripBooks& books) {
    ByteReader reader = in;
    Canvas local = canvas;
    const bool drawn = kDraw(reader, payload, local, books);
    canvas = local;
    return drawn;
}

// One chunk of a strip, the cursor at its payload. Unknown ids are skipped.
bool DecodeChunk(uint16_t id, ByteReader& in, int payload, Canvas& canvas,
                 const StripBooks& books) {
    switch (id) {
        case 0x2000: return LoadFull<kColourEntrySize>(in, payload, books.v4);
        case 0x2100: return LoadSelective<kColourEntrySize>(in, payload, books.v4);
        case 0x2200: return LoadFull<kColourEntrySize>(in, payload, books.v1);
        case 0x2300: return LoadSelective<kColourEntrySize>(in, payload, books.v1);
        case 0x2400: return LoadFull<kGreyEntrySize>(in, payload, books.v4);
        case 0x2500: return LoadSelective<kGreyEntrySize>(in, payload, books.v4);
        case 0x2600: return LoadFull<kGreyEntrySize>(in, payload, books.v1);
        case 0x2700: return LoadSelective<kGreyEntrySize>(in, payload, books.v1);
        case 0x3000: return DrawBlocks<DrawKeyBlocks>(in, payload, canvas, books);
        case 0x3100: return DrawBlocks<DrawChangedBlocks>(in, payload, canvas, books);
        case 0x3200: return DrawBlocks<DrawV1Blocks>(in, payload, canvas, books);
        default: return true;
    }
}

bool IsStripHeader(uint16_t id) {
    return id == 0x1000 || id == 0x1100;
}

}  // namespace

struct CodebookFree {
    void operator()(CodebookEntry* books) const { std::free(books); }
};
using CodebookStorage = std::unique_ptr<CodebookEntry[], CodebookFree>;

// Each strip index's V4 and V1 codebook (kCvidCodebookEntries entries each), allocated
// zero-filled when a frame first has that strip and kept for the stream.
struct CinepakBooks {
    std::vector<CodebookEntry*> v4;
    std::vector<CodebookEntry*> v1;
    // The codebooks of the strips one frame adds share one block: a frame may announce
    // thousands of strips its data never reaches, and a large zero-filled block costs no
    // memory until it is used.
    std::vector<CodebookStorage> storage;
};

namespace {

CodebookStorage AllocateCodebooks(uint32_t count) {
    return CodebookStorage(static_cast<CodebookEntry*>(
        std::calloc(std::size_t{count} * kCvidCodebookEntries, sizeof(CodebookEntry))));
}

// Gives the strip indices from the present count up to `strips` their codebooks; 0 or
// the failing code, with the count unchanged.
int AddStrips(CinepakBooks& books, uint32_t strips) {
    const auto first = static_cast<uint32_t>(books.v4.size()), count = strips - first;
    CodebookStorage v4 = AllocateCodebooks(count);
    if (!v4) return kNoV4Memory;
    CodebookStorage v1 = AllocateCodebooks(count);
    if (!v1) return kNoV1Memory;
    try {
        books.storage.reserve(books.storage.size() + 2);
        books.v4.reserve(strips);
        books.v1.reserve(strips);
    } catch (const std::bad_alloc&) {
        return kNoV4Memory;
    }
    for (uint32_t i = 0; i < count; ++i) {
        books.v4.push_back(v4.get() + std::size_t{i} * kCvidCodebookEntries);
        books.v1.push_back(v1.get() + std::size_t{i} * kCvidCodebookEntries);
    }
    books.storage.push_back(std::move(v4));
    books.storage.push_back(std::move(v1));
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

    // The strip's chunks are read within the strip, and the strip within the frame.
    const ByteReader strip = frame.Slice(next, size);
    std::size_t at = kStripHeaderSize;
    for (int remaining = size - static_cast<int>(kStripHeaderSize); remaining > 0;) {
        ByteReader header = strip.Slice(at, kChunkHeaderSize);
        uint16_t chunkId, chunkSize;
        if (!header.BE16(chunkId) || !header.BE16(chunkSize)) return kTruncated;
        if (chunkSize == 0) return kTruncated;
        const int payload = chunkSize - static_cast<int>(kChunkHeaderSize);
        ByteReader chunk = strip.Slice(at + kChunkHeaderSize, payload > 0 ? static_cast<std::size_t>(payload) : 0);
        if (!DecodeChunk(chunkId, chunk, payload, canvas, books)) return kTruncated;
        remaining -= chunkSize;
        at += chunkSize;
    }
    next += at;
    return kDecoded;
}

constexpr std::size_t kCodebookBytes = sizeof(CodebookEntry) * kCvidCodebookEntries;

Status Failure(int code) {
    switch (code) {
        case kTooManyStrips: return MakeError(ErrorCode::TooLarge, "the frame has 9600 strips or more");
        case kNoV4Memory:
        case kNoV1Memory: return MakeError(ErrorCode::OutOfMemory, "not enough memory for the codebooks");
        case kBadStrip: return MakeError(ErrorCode::BadData, "a strip's coordinates do not fit the picture");
        default: return MakeError(ErrorCode::BadData, "the frame data ends before what it announces");
    }
}

int DecodeFrameData(CinepakBooks& context, const uint8_t* data, std::size_t length, Canvas& canvas, int32_t width,
                    int32_t height) {
    ByteReader frame(data, length);
    const uint8_t* header = frame.Take(kFrameHeaderSize);
    if (!header) return kTruncated;
    const uint32_t strips = static_cast<uint32_t>(header[8] << 8 | header[9]);
    if (strips > context.v4.size()) {
        if (strips >= kCvidMaxStrips) return kTooManyStrips;
        if (const int failed = AddStrips(context, strips)) return failed;
    }
    std::size_t next = kFrameHeaderSize;
    for (uint32_t i = 0; i < strips; ++i) {
        const StripBooks books{context.v4[i], context.v1[i]};
        if (i > 0) {
            std::memcpy(books.v4, context.v4[i - 1], kCodebookBytes);
            std::memcpy(books.v1, context.v1[i - 1], kCodebookBytes);
        }
        if (const int failed = DecodeStrip(frame, next, canvas, books, width, height)) return failed;
    }
    return kDecoded;
}

}  // namespace

CinepakDecoder::CinepakDecoder() : books_(std::make_unique<CinepakBooks>()) {}
CinepakDecoder::~CinepakDecoder() = default;
CinepakDecoder::CinepakDecoder(CinepakDecoder&&) noexcept = default;
CinepakDecoder& CinepakDecoder::operator=(CinepakDecoder&&) noexcept = default;

uint32_t CinepakDecoder::stripCount() const { return static_cast<uint32_t>(books_->v4.size()); }
const CodebookEntry* CinepakDecoder::v4Codebook(uint32_t strip) const { return books_->v4.at(strip); }
const CodebookEntry* CinepakDecoder::v1Codebook(uint32_t strip) const { return books_->v1.at(strip); }

Status CinepakDecoder::DecodeFrame(const uint8_t* data, std::size_t length, uint32_t* pixels, int32_t width,
                                   int32_t height) {
    Canvas canvas(pixels, width, height);
    const int result = DecodeFrameData(*books_, data, length, canvas, width, height);
    drewBlocks_ = canvas.Drew();
    if (result != kDecoded) return Failure(result);
    return {};
}

}  // namespace tarnwick
