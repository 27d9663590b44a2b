/*
 * Builds small CEL and IMAG files in memory, byte by byte. Pixel values pass through BitWriter
 * into packed or unpacked rows, each padded to at least two words; the caller hands those bytes to
 * BuildCel in a CelSpec, and it wraps them in chunks. Nothing checks that the depth, flags and
 * size in the spec agree with the rows, so a test can also build files that are wrong on purpose.
 */
#include "cel_builder.h"

#include <algorithm>
#include <cstddef>

namespace tarnwick::testing {
namespace {

// Rows take whole words, and at least two of them.
void PadRowToTwoWords(std::vector<uint8_t>& row) {
    while (row.size() % 4 != 0 || row.size() < 8) row.push_back(0);
}

}  // namespace

// Copies exactly four characters, so a three-letter name needs its trailing space, as in "CCB ".
void AppendTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// Bits of `value` above the lowest `bits` are dropped. Put(0x2D, 6) then Put(0x17, 8) gives the
// bytes B4 5C.
void BitWriter::Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        if (used_ == 8) {
            // A new byte starts at zero because bits are ORed in; the unused low bits of the last
            // byte therefore stay zero.
            bytes_.push_back(0);
            used_ = 0;
        }
        bytes_.back() |= static_cast<uint8_t>((value >> i & 1) << (7 - used_));
        ++used_;
    }
}

uint32_t DepthCode(int bpp) {
    switch (bpp) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    case 6: return 4;
    case 8: return 5;
    default: return 6;
    }
}

std::vector<uint8_t> BuildCel(const CelSpec& spec) {
    std::vector<uint8_t> out;
    AppendTag(out, "CCB ");
    AppendBE32(out, 80);
    AppendBE32(out, 0);  // version
    AppendBE32(out, spec.flags);
    for (int i = 1; i < 13; ++i) AppendBE32(out, 0);
    AppendBE32(out, spec.pre0);
    AppendBE32(out, spec.pre1);
    AppendBE32(out, static_cast<uint32_t>(spec.width));
    AppendBE32(out, static_cast<uint32_t>(spec.height));
    if (!spec.plut.empty()) {
        AppendTag(out, "PLUT");
        // 12 is the tag, the size and the entry count. Padding after an odd number of entries is
        // not counted.
        AppendBE32(out, static_cast<uint32_t>(12 + 2 * spec.plut.size()));
        AppendBE32(out, static_cast<uint32_t>(spec.plut.size()));
        for (uint16_t c : spec.plut) {
            out.push_back(static_cast<uint8_t>(c >> 8));
            out.push_back(static_cast<uint8_t>(c));
        }
        while (out.size() % 4 != 0) out.push_back(0);
    }
    std::vector<uint8_t> payload;
    if (!(spec.flags & kPreambleInCcb)) {
        AppendBE32(payload, spec.pre0);
        // Packed data carries no second preamble word, as each packed row gives its own length in
        // its offset field.
        if (!(spec.flags & kPacked)) AppendBE32(payload, spec.pre1);
    }
    payload.insert(payload.end(), spec.pixels.begin(), spec.pixels.end());
    AppendTag(out, "PDAT");
    // The pixels are neither padded nor checked, so data cut short by a test ends the file exactly
    // at the cut.
    AppendBE32(out, static_cast<uint32_t>(8 + payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

void AppendPackedRow(std::vector<uint8_t>& data, int bpp, const std::vector<uint32_t>& values) {
    const int fieldBits = bpp >= 8 ? 16 : 8;
    BitWriter w;
    // Holds the place of the offset field, which is known only once the packets are written.
    w.Put(0, fieldBits);
    std::size_t x = 0;
    while (x < values.size()) {
        std::size_t same = 1;
        while (x + same < values.size() && same < 64 && values[x + same] == values[x]) ++same;
        if (same >= 3) {
            // The top two bits give the packet kind and the low six the count less one: a run of 9
            // has the header 0xC8.
            w.Put(0xC0 | static_cast<uint32_t>(same - 1), 8);
            w.Put(values[x], bpp);
            x += same;
            continue;
        }
        std::size_t count = 0;  // literal up to the next run of three
        // At 8 bits the values 5, 6, 6, 6 become 40 05 C2 06: the literal stops where the run of
        // three begins.
        while (x + count < values.size() && count < 64 &&
               !(x + count + 2 < values.size() && values[x + count] == values[x + count + 1] &&
                 values[x + count] == values[x + count + 2]))
            ++count;
        count = std::max<std::size_t>(count, 1);
        w.Put(0x40 | static_cast<uint32_t>(count - 1), 8);
        for (std::size_t i = 0; i < count; ++i) w.Put(values[x + i], bpp);
        x += count;
    }
    std::vector<uint8_t>& row = w.bytes();
    // Padding goes around the BitWriter, which still holds its old bit position, so nothing may be
    // Put after this.
    PadRowToTwoWords(row);
    // The field is the row's length in words less two: 0 for 8 bytes, 1 for 12. The padding above
    // keeps it from going below zero.
    const std::size_t field = row.size() / 4 - 2;
    if (fieldBits == 16) {
        row[0] = static_cast<uint8_t>(field >> 8);
        row[1] = static_cast<uint8_t>(field);
    } else {
        row[0] = static_cast<uint8_t>(field);
    }
    data.insert(data.end(), row.begin(), row.end());
}

// `width` must be above zero and `values` must hold whole rows. Three 16-bit values take 6 bytes
// and are padded to 8; twenty 8-bit values stay at 20.
std::vector<uint8_t> UnpackedRows(int bpp, int32_t width, const std::vector<uint32_t>& values) {
    std::vector<uint8_t> data;
    for (std::size_t start = 0; start < values.size(); start += static_cast<std::size_t>(width)) {
        BitWriter w;
        for (int32_t x = 0; x < width; ++x) w.Put(values[start + static_cast<std::size_t>(x)], bpp);
        PadRowToTwoWords(w.bytes());
        data.insert(data.end(), w.bytes().begin(), w.bytes().end());
    }
    return data;
}

std::vector<uint8_t> RedBlueCel(uint32_t pre0) {
    CelSpec spec;
    spec.width = 2;
    spec.height = 1;
    spec.flags = kPreambleInCcb;
    spec.pre0 = pre0;
    // Two pixels, high byte first, then four bytes of padding to fill two words.
    spec.pixels = {0x7C, 0x00, 0x00, 0x1F, 0, 0, 0, 0};
    return BuildCel(spec);
}

std::vector<uint8_t> GreenWhiteImag() {
    std::vector<uint8_t> b;
    AppendTag(b, "IMAG");
    for (uint32_t v : {16u, 1u, 2u}) AppendBE32(b, v);
    AppendTag(b, "PDAT");
    // 8 header bytes and two 16-bit pixels; unlike CEL rows, these rows are not padded.
    AppendBE32(b, 12);
    b.insert(b.end(), {0x03, 0xE0, 0x7F, 0xFF});
    return b;
}

}  // namespace tarnwick::testing
