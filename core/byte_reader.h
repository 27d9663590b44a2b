#pragma once
// A read cursor over one buffer. Every getter says whether the bytes were there;
// past the end it reports and never reads.

#include <cstddef>
#include <cstdint>

namespace tarnwick {

class ByteReader {
public:
    ByteReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t Offset() const { return offset_; }
    std::size_t Size() const { return size_; }
    std::size_t Remaining() const { return size_ - offset_; }

    // Moves to `offset`; false (and no move) when it lies past the end.
    bool Seek(std::size_t offset) {
        if (offset > size_) return false;
        offset_ = offset;
        return true;
    }

    // The next `count` bytes, with the cursor moved past them; nullptr (and no move) when
    // fewer remain.
    const uint8_t* Take(std::size_t count) {
        if (count > size_ - offset_) return nullptr;
        const uint8_t* bytes = data_ + offset_;
        offset_ += count;
        return bytes;
    }

    // A reader over `count` bytes from `from` on, cut where this buffer ends.
    ByteReader Slice(std::size_t from, std::size_t count) const {
        if (from > size_) from = size_;
        if (count > size_ - from) count = size_ - from;
        return ByteReader(data_ + from, count);
    }

    bool U8(uint8_t& out) {
        const uint8_t* p = Take(1);
        if (!p) return false;
        out = p[0];
        return true;
    }

    bool BE16(uint16_t& out) {
        const uint8_t* p = Take(2);
        if (!p) return false;
        out = static_cast<uint16_t>(p[0] << 8 | p[1]);
        return true;
    }

    bool BE32(uint32_t& out) {
        const uint8_t* p = Take(4);
        if (!p) return false;
        out = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
        return true;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

}  // namespace tarnwick
