#pragma once
// Turns a CEL file's pixel data into a 32-bit picture.

#include <cstdint>
#include <vector>

#include "core/error.h"
#include "core/picture.h"
#include "formats/cel_reader.h"

namespace tarnwick {

// Reads bit fields most significant bit first. `bitpos` is the next unread bit of the
// current byte (0 is its most significant), `bytesused` the whole bytes the last Read
// finished: the caller moves its byte pointer on by that much.
class BitReader {
public:
    // The n bits (1 to 16) from bit `bitpos` of *p on; touches only the bytes holding them.
    uint32_t Read(const uint8_t* p, int n) {
        const int end = bitpos_ + n;  // in bits from the top of *p
        const int bytes = (end + 7) >> 3;
        uint32_t bits = 0;
        for (int i = 0; i < bytes; ++i) bits = bits << 8 | p[i];
        bytesused_ = end >> 3;
        bitpos_ = end & 7;
        return (bits >> (bytes * 8 - end)) & ((1u << n) - 1);
    }
    int32_t bitpos() const { return bitpos_; }
    int32_t bytesused() const { return bytesused_; }
    void SetBitpos(int32_t bitpos) { bitpos_ = bitpos; }

private:
    int32_t bitpos_ = 0;
    int32_t bytesused_ = 0;
};

// A RedLow picture of cel.width x cel.height. Pixels the data leaves undrawn, or whose
// data lies past the copied bytes, are 0xFF000000.
// Refused as Unsupported for depth codes 0 and 7, OutOfMemory when the picture's memory
// cannot be had.
Result<Picture> DecodeCel(const CelFile& cel);

// Pixel words of an indexed value (1 to 8 bits) and of a 16-bit value, by the CEL's
// palette and uncoded flag.
uint32_t MapIndexedColor(const CelFile& cel, uint32_t value, int32_t bpp);
uint32_t MapColor16(const CelFile& cel, uint32_t value);

// The values of an 8-bit cel's pixels as its data holds them, top row first: a coded
// pixel's multiply value in the top three bits above its palette index. 0xFF000000 where
// the data leaves a pixel undrawn.
Result<std::vector<uint32_t>> DecodeCelValues8(const CelFile& cel);

}  // namespace tarnwick
