#pragma once
// Rows of CEL pixel values as the decoder reads them: packed rows of packets, each row as
// short as its packets allow, and unpacked rows of whole words.

#include <cstdint>
#include <vector>

#include "core/error.h"

namespace tarnwick {

// A pixel the cel leaves undrawn, among the values of a row.
constexpr uint32_t kTransparentValue = 0xFFFFFFFF;

// Writes values most significant bit first into bytes the caller has made room for.
class BitWriter {
public:
    explicit BitWriter(uint8_t* at) : at_(at) {}
    void Put(uint32_t value, int bits) {
        acc_ = acc_ << bits | value;
        pending_ += bits;
        while (pending_ >= 8) {
            pending_ -= 8;
            *at_++ = static_cast<uint8_t>(acc_ >> pending_);
        }
    }
    // Completes the last byte with zero bits.
    void Flush() {
        if (pending_ > 0) Put(0, 8 - pending_);
    }

private:
    uint8_t* at_;
    uint64_t acc_ = 0;
    int pending_ = 0;
};

class PackedRowWriter {
public:
    // Appends one packed row of `values` (bpp bits each, or kTransparentValue): its offset
    // field, the packets that make the row shortest, an end-of-row packet when the row
    // ends in transparent pixels, and zero bytes up to whole words, at least two. The
    // offset field counts every packet of the row.
    // Refused when the row is longer than its offset field can tell.
    Status Append(const uint32_t* values, int32_t width, int32_t bpp, std::vector<uint8_t>& out);

private:
    enum Kind : uint32_t { kLiteral = 1, kTransparent = 2, kRepeat = 3 };
    // The packet that ends at a pixel, in one word: where it starts, and its kind.
    static uint32_t StepWord(int32_t start, Kind kind) { return static_cast<uint32_t>(start) << 2 | kind; }
    static int32_t StepStart(uint32_t word) { return static_cast<int32_t>(word >> 2); }
    static Kind StepKind(uint32_t word) { return static_cast<Kind>(word & 3); }

    template <class Runs>
    Status AppendWith(const uint32_t* values, int32_t width, int32_t bpp, std::vector<uint8_t>& out);
    void Choose(const uint32_t* values, int32_t i, int32_t bpp);
    int32_t RepeatKey(int32_t i, int32_t bpp) const;
    template <class Runs>
    int32_t Skip(const uint32_t* values, int32_t i, int32_t width, int32_t bpp);
    template <class Writer>
    void WriteRow(const uint32_t* values, int32_t bpp, int64_t words, bool endOfRow, Writer writer) const;

    // Scratch kept from row to row.
    std::vector<int32_t> key_;  // fewest bits for the first i pixels, less i values' bits
    std::vector<uint32_t> step_;
    // Literal starts, as a queue of rising key. Each keeps its key, as does lastKey_ the
    // last one chosen, so that neither is read back from key_ just after a vector store.
    struct LiteralStart {
        int32_t at, key;
    };
    std::vector<LiteralStart> window_;
    int32_t lastKey_ = 0;
    std::size_t front_ = 0, back_ = 0;  // the queue is window_[front_, back_)
    int32_t runStart_ = 0;  // first pixel of the run of equal values that ends at the last one chosen
    std::vector<int32_t> ends_;  // where the chosen packets end, last first
};

// Bytes of one unpacked row: whole words, at least two.
int64_t UnpackedRowBytes(int32_t width, int32_t bpp);

// Appends one unpacked row of `values` (none transparent).
void AppendUnpackedRow(const uint32_t* values, int32_t width, int32_t bpp, std::vector<uint8_t>& out);

}  // namespace tarnwick
