#include "formats/cel_packer.h"

#include <algorithm>
#include <string>

namespace tarnwick {
namespace {

constexpr int32_t kPacketMost = 64;
constexpr int kHeaderBits = 8;

// The offset field: a byte below 8 bits a pixel, else 16 bits of which the hardware takes
// ten. The next row starts (field + 2) words after this one.
int FieldBits(int32_t bpp) { return bpp >= 8 ? 16 : 8; }
int64_t FieldMost(int32_t bpp) { return bpp >= 8 ? 1023 : 255; }

}  // namespace

int64_t UnpackedRowBytes(int32_t width, int32_t bpp) { return std::max<int64_t>(8, (int64_t{width} * bpp + 31) / 32 * 4); }

void AppendUnpackedRow(const uint32_t* values, int32_t width, int32_t bpp, std::vector<uint8_t>& out) {
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(UnpackedRowBytes(width, bpp)), 0);
    uint8_t* row = out.data() + start;
    if (bpp == 16) {  // whole bytes: no bit stream needed
        for (int32_t x = 0; x < width; ++x, row += 2) {
            row[0] = static_cast<uint8_t>(values[x] >> 8);
            row[1] = static_cast<uint8_t>(values[x]);
        }
        return;
    }
    BitWriter bits(row);
    for (int32_t x = 0; x < width; ++x) bits.Put(values[x], bpp);
    bits.Flush();
}

// cost[i] is the fewest bits that draw pixels [0, i) exactly. It never falls as i grows
// (cutting the last packet short draws a shorter prefix for no more), so among the
// repeat and transparent packets that may end at i the one that starts earliest is
// best. A literal from j costs cost[j] - j * bpp + 8 + i * bpp: its best start is the
// front of a queue of starts of rising cost[j] - j * bpp, kept within 64 pixels and
// after the last transparent one. Each pixel is pushed and dropped at most once, so a
// row costs time in proportion to its width.
Status PackedRowWriter::Append(const uint32_t* values, int32_t width, int32_t bpp, std::vector<uint8_t>& out) {
    const auto n = static_cast<std::size_t>(width) + 1;
    cost_.assign(n, 0);
    step_.resize(n);
    window_.resize(n);
    std::size_t front = 0, back = 0;  // the queue is window_[front, back)
    const auto literalKey = [&](int32_t j) { return cost_[static_cast<std::size_t>(j)] - int64_t{j} * bpp; };
    int32_t runStart = 0;  // first pixel of the run of equal values that ends at i - 1
    for (int32_t i = 1; i <= width; ++i) {
        const uint32_t v = values[i - 1];
        if (i == 1 || v != values[i - 2]) runStart = i - 1;
        const int32_t earliest = std::max(runStart, i - kPacketMost);
        int64_t best;
        Step step{earliest, kTransparent};
        if (v == kTransparentValue) {
            front = back = 0;  // no literal reaches over a transparent pixel
            best = cost_[static_cast<std::size_t>(earliest)] + kHeaderBits;
        } else {
            step.kind = kRepeat;
            best = cost_[static_cast<std::size_t>(earliest)] + kHeaderBits + bpp;
            const int32_t j = i - 1;
            while (back > front && literalKey(window_[back - 1]) >= literalKey(j)) --back;
            window_[back++] = j;
            if (window_[front] < i - kPacketMost) ++front;
            const int32_t start = window_[front];
            const int64_t literal = literalKey(start) + kHeaderBits + int64_t{i} * bpp;
            if (literal < best) {
                best = literal;
                step = {start, kLiteral};
            }
        }
        cost_[static_cast<std::size_t>(i)] = best;
        step_[static_cast<std::size_t>(i)] = step;
    }

    // Pixels after the last drawn one are left to an end-of-row packet. A full row needs
    // none: the decoder stops at the row's width, as the kit's own packed cels expect.
    int32_t drawn = width;
    while (drawn > 0 && values[drawn - 1] == kTransparentValue) --drawn;
    const int endBits = drawn < width ? kHeaderBits : 0;
    const int64_t bits = FieldBits(bpp) + cost_[static_cast<std::size_t>(drawn)] + endBits;
    const int64_t words = std::max<int64_t>(2, (bits + 31) / 32);
    if (words - 2 > FieldMost(bpp))
        return MakeError(ErrorCode::TooLarge, "a packed row needs " + std::to_string(words) +
                                                  " words; its offset field counts at most " +
                                                  std::to_string(FieldMost(bpp) + 2));

    ends_.clear();
    for (int32_t i = drawn; i > 0; i = step_[static_cast<std::size_t>(i)].start) ends_.push_back(i);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(words) * 4, 0);
    BitWriter writer(out.data() + start);
    writer.Put(static_cast<uint32_t>(words - 2), FieldBits(bpp));
    for (auto end = ends_.rbegin(); end != ends_.rend(); ++end) {
        const Step& packet = step_[static_cast<std::size_t>(*end)];
        writer.Put(uint32_t{packet.kind} << 6 | static_cast<uint32_t>(*end - packet.start - 1), kHeaderBits);
        if (packet.kind == kRepeat) writer.Put(values[packet.start], bpp);
        if (packet.kind == kLiteral)
            for (int32_t x = packet.start; x < *end; ++x) writer.Put(values[x], bpp);
    }
    if (endBits > 0) writer.Put(0, kHeaderBits);  // end of row
    writer.Flush();
    return {};
}

}  // namespace tarnwick
