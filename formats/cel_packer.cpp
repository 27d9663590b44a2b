#include "formats/cel_packer.h"

#include <algorithm>
#include <string>

#include "formats/pixel_loops.h"

namespace tarnwick {
namespace {

constexpr int32_t kPacketMost = 64;
constexpr int kHeaderBits = 8;

// The offset field: a byte below 8 bits a pixel, else 16 bits of which the hardware takes
// ten. The next row starts (field + 2) words after this one.
int FieldBits(int32_t bpp) { return bpp >= 8 ? 16 : 8; }
int64_t FieldMost(int32_t bpp) { return bpp >= 8 ? 1023 : 255; }

// Whole bytes, for depths of whole bytes: the field, headers and values all start on one.
template <class Runs>
class ByteWriter {
public:
    explicit ByteWriter(uint8_t* at) : at_(at) {}
    void Put(uint32_t value, int bits) {
        for (int shift = bits - 8; shift >= 0; shift -= 8) *at_++ = static_cast<uint8_t>(value >> shift);
    }
    // A literal's values: bytes, or big-endian 16-bit values.
    void PutValues(const uint32_t* values, int32_t count, int bits) {
        if (bits == 8) Runs::StoreBytes(values, count, at_);
        else Runs::StoreBE16(values, count, at_);
        at_ += static_cast<std::ptrdiff_t>(count) * (bits / 8);
    }
    void Flush() {}

private:
    uint8_t* at_;
};

template <class Runs>
void PutValues(ByteWriter<Runs>& writer, const uint32_t* values, int32_t count, int bits) {
    writer.PutValues(values, count, bits);
}
void PutValues(BitWriter& writer, const uint32_t* values, int32_t count, int bits) {
    for (int32_t i = 0; i < count; ++i) writer.Put(values[i], bits);
}

}  // namespace

int64_t UnpackedRowBytes(int32_t width, int32_t bpp) { return std::max<int64_t>(8, (int64_t{width} * bpp + 31) / 32 * 4); }

void AppendUnpackedRow(const uint32_t* values, int32_t width, int32_t bpp, std::vector<uint8_t>& out) {
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(UnpackedRowBytes(width, bpp)), 0);
    uint8_t* row = out.data() + start;
    if (bpp == 16) {  // whole bytes: no bit stream needed
        WithPixelRuns([&](auto runs) { runs.StoreBE16(values, width, row); });
        return;
    }
    BitWriter bits(row);
    for (int32_t x = 0; x < width; ++x) bits.Put(values[x], bpp);
    bits.Flush();
}

// cost[i] is the fewest bits that draw pixels [0, i) exactly; key_[i] holds it less the
// bits of i values, which is what literals are compared on. Cost never falls as i grows
// (cutting the last packet short draws a shorter prefix for no more), so among the
// repeat and transparent packets that may end at i the one that starts earliest is
// best. A literal from j costs key[j] + 8 + i * bpp: its best start is the front of a
// queue of starts of rising key, kept within 64 pixels and after the last transparent
// one. Each pixel is pushed and dropped at most once, so a row costs time in proportion
// to its width.
void PackedRowWriter::Choose(const uint32_t* values, int32_t i, int32_t bpp) {
    const uint32_t v = values[i - 1];
    if (i == 1 || v != values[i - 2]) runStart_ = i - 1;
    const int32_t earliest = std::max(runStart_, i - kPacketMost);
    const auto at = static_cast<std::size_t>(i);
    if (v == kTransparentValue) {
        front_ = back_ = 0;  // no literal reaches over a transparent pixel
        key_[at] = lastKey_ = key_[static_cast<std::size_t>(earliest)] + kHeaderBits - (i - earliest) * bpp;
        step_[at] = StepWord(earliest, kTransparent);
        return;
    }
    const int32_t repeat = RepeatKey(i, bpp);
    const int32_t j = i - 1;
    while (back_ > front_ && window_[back_ - 1].key >= lastKey_) --back_;
    window_[back_++] = {j, lastKey_};
    if (window_[front_].at < i - kPacketMost) ++front_;
    const LiteralStart start = window_[front_];
    const int32_t literal = start.key + kHeaderBits;
    if (literal < repeat) {
        key_[at] = lastKey_ = literal;
        step_[at] = StepWord(start.at, kLiteral);
    } else {
        key_[at] = lastKey_ = repeat;
        step_[at] = StepWord(earliest, kRepeat);
    }
}

int32_t PackedRowWriter::RepeatKey(int32_t i, int32_t bpp) const {
    const int32_t earliest = std::max(runStart_, i - kPacketMost);
    return key_[static_cast<std::size_t>(earliest)] + kHeaderBits + bpp - (i - earliest) * bpp;
}

// After the choice at i, the choices that follow without a look at the queue; returns the
// last pixel chosen. A transparent run is one packet from its start for 64 pixels. A
// repeat chosen at i stays the choice while its value goes on and its key does not rise:
// the literals can only have grown dearer. A literal from the queue's front f at key k,
// among values that each differ from the last, stays the choice at the same key until f
// leaves the 64 pixels: each new start costs k more than f, and a repeat of one value
// costs as much as a new start. The ends of these stretches are found a group of values
// at a time, and their choices filled in whole.
template <class Runs>
int32_t PackedRowWriter::Skip(const uint32_t* values, int32_t i, int32_t width, int32_t bpp) {
    int32_t* key = key_.data();
    uint32_t* step = step_.data();
    int32_t t = i;
    int32_t last = lastKey_, beforeLast = 0;  // key[t], and key[t - 1] once t passes i
    if (values[i - 1] == kTransparentValue) {
        // As a repeat, but with the queue left empty.
        t = Runs::RunEnd(values, i, std::min(width, runStart_ + kPacketMost), kTransparentValue);
        Runs::FillSteps(key + i + 1, step + i + 1, t - i, last - bpp, -bpp, StepWord(runStart_, kTransparent));
        lastKey_ = last - (t - i) * bpp;
        return t;
    }
    if (StepKind(step[i]) == kRepeat && i < width && values[i] == values[i - 1]) {
        const int32_t runStart = runStart_;
        const uint32_t value = values[i - 1];
        // While the repeat starts at the run's start its key falls by a value's bits a pixel.
        t = Runs::RunEnd(values, i, std::min(width, runStart + kPacketMost), value);
        Runs::FillSteps(key + i + 1, step + i + 1, t - i, last - bpp, -bpp, StepWord(runStart, kRepeat));
        beforeLast = last - std::max(0, t - i - 1) * bpp;
        last -= (t - i) * bpp;
        for (; t < width && values[t] == value; ++t) {
            const int32_t repeat = RepeatKey(t + 1, bpp);
            if (repeat > last) break;
            key[t + 1] = repeat;
            step[t + 1] = StepWord(t + 1 - kPacketMost, kRepeat);
            beforeLast = last;
            last = repeat;
        }
    } else {
        const LiteralStart front = window_[front_];
        if (last != front.key + kHeaderBits) return i;
        // Up to a value like the one before it, or a transparent one.
        t = Runs::ChangesEnd(values, i, std::min(width, front.at + kPacketMost), kTransparentValue);
        Runs::FillSteps(key + i + 1, step + i + 1, t - i, last, 0, StepWord(front.at, kLiteral));
        if (t > i) runStart_ = t - 1;
        beforeLast = last;
    }
    if (t == i) return i;
    lastKey_ = last;
    // The queue as the skipped pushes leave it: their keys never rose, so the last one
    // alone stands for them.
    while (back_ > front_ && window_[back_ - 1].key >= beforeLast) --back_;
    window_[back_++] = {t - 1, beforeLast};
    while (window_[front_].at < t - kPacketMost) ++front_;
    return t;
}

template <class Writer>
void PackedRowWriter::WriteRow(const uint32_t* values, int32_t bpp, int64_t words, bool endOfRow, Writer writer) const {
    writer.Put(static_cast<uint32_t>(words - 2), FieldBits(bpp));
    for (auto end = ends_.rbegin(); end != ends_.rend(); ++end) {
        const uint32_t packet = step_[static_cast<std::size_t>(*end)];
        const int32_t start = StepStart(packet);
        writer.Put(uint32_t{StepKind(packet)} << 6 | static_cast<uint32_t>(*end - start - 1), kHeaderBits);
        if (StepKind(packet) == kRepeat) writer.Put(values[start], bpp);
        if (StepKind(packet) == kLiteral) PutValues(writer, values + start, *end - start, bpp);
    }
    if (endOfRow) writer.Put(0, kHeaderBits);
    writer.Flush();
}

template <class Runs>
Status PackedRowWriter::AppendWith(const uint32_t* values, int32_t width, int32_t bpp, std::vector<uint8_t>& out) {
    const auto n = static_cast<std::size_t>(width) + 1;
    key_.resize(n);
    step_.resize(n);
    window_.resize(n);
    key_[0] = lastKey_ = 0;
    front_ = back_ = 0;
    runStart_ = 0;
    for (int32_t i = 1; i <= width; ++i) {
        Choose(values, i, bpp);
        i = Skip<Runs>(values, i, width, bpp);
    }

    // Pixels after the last drawn one are left to an end-of-row packet. A full row needs
    // none: the decoder stops at the row's width, as the kit's own packed cels expect.
    int32_t drawn = width;
    while (drawn > 0 && values[drawn - 1] == kTransparentValue) --drawn;
    const int endBits = drawn < width ? kHeaderBits : 0;
    const int64_t bits = FieldBits(bpp) + int64_t{key_[static_cast<std::size_t>(drawn)]} + int64_t{drawn} * bpp + endBits;
    const int64_t words = std::max<int64_t>(2, (bits + 31) / 32);
    if (words - 2 > FieldMost(bpp))
        return MakeError(ErrorCode::TooLarge, "a packed row needs " + std::to_string(words) +
                                                  " words; its offset field counts at most " +
                                                  std::to_string(FieldMost(bpp) + 2));

    ends_.clear();
    for (int32_t i = drawn; i > 0; i = StepStart(step_[static_cast<std::size_t>(i)])) ends_.push_back(i);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(words) * 4, 0);
    uint8_t* row = out.data() + start;
    if (bpp % 8 == 0) WriteRow(values, bpp, words, endBits > 0, ByteWriter<Runs>(row));
    else WriteRow(values, bpp, words, endBits > 0, BitWriter(row));
    return {};
}

Status PackedRowWriter::Append(const uint32_t* values, int32_t width, int32_t bpp, std::vector<uint8_t>& out) {
    Status appended;
    WithPixelRuns([&](auto runs) { appended = AppendWith<decltype(runs)>(values, width, bpp, out); });
    return appended;
}

}  // namespace tarnwick
