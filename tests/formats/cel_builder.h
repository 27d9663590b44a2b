#pragma once
// Small hand-made CEL files for tests and benchmarks.

#include <cstdint>
#include <vector>

#include "core/bytes.h"

namespace tarnwick::testing {

using tarnwick::AppendBE32;
void AppendTag(std::vector<uint8_t>& out, const char* tag);

// Appends values of any width up to 32 bits, most significant bit first.
class BitWriter {
public:
    void Put(uint32_t value, int bits);
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int used_ = 8;  // bits used in the last byte
};

struct CelSpec {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t flags = 0;  // the control block's first word
    uint32_t pre0 = 0;
    uint32_t pre1 = 0;
    std::vector<uint16_t> plut;  // empty: no palette chunk
    std::vector<uint8_t> pixels;  // the pixel data after the preamble
};

constexpr uint32_t kPacked = 0x00000200;
constexpr uint32_t kPreambleInCcb = 0x00400000;
constexpr uint32_t kUncoded = 0x10;

// "CCB " (80 bytes), then "PLUT" when a palette is given, then "PDAT" with the
// preamble words in front of the pixels when kPreambleInCcb is clear.
std::vector<uint8_t> BuildCel(const CelSpec& spec);

// PRE0 for a depth in bits (1, 2, 4, 6, 8, 16).
uint32_t DepthCode(int bpp);

// One packed row: offset field, packets (a repeat for runs of three or more equal values,
// literals otherwise, at most 64 values each), padded to whole words, at least two.
void AppendPackedRow(std::vector<uint8_t>& data, int bpp, const std::vector<uint32_t>& values);

// Unpacked rows of `width` values each, every row padded to whole words and at least two.
std::vector<uint8_t> UnpackedRows(int bpp, int32_t width, const std::vector<uint32_t>& values);

// 2 x 1, 16 bits uncoded unless `pre0` says otherwise, preamble in the control block:
// pure red (0x7C00), then pure blue (0x001F).
std::vector<uint8_t> RedBlueCel(uint32_t pre0 = DepthCode(16) | kUncoded);

// 1 x 2 IMAG: green (0x03E0) over white (0x7FFF).
std::vector<uint8_t> GreenWhiteImag();

}  // namespace tarnwick::testing
