#include "formats/cel_decoder.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "core/bytes.h"
#include "formats/pixel_loops.h"

namespace tarnwick {

uint32_t MapIndexedColor(const CelFile& cel, uint32_t value, int32_t bpp) {
    if (bpp == 8 && cel.Uncoded()) {
        // 3:3:2, each part the top bits of its 5-bit component.
        const uint32_t c = (value >> 5 & 7) << 12 | (value >> 2 & 7) << 7 | (value & 3) << 3;
        return Rgb555To888(static_cast<uint16_t>(c));
    }
    // Only 32 entries: a 6-bit value loses its top bit, a coded 8-bit value its top three.
    return Rgb555To888(cel.plut[value & 31]);
}

uint32_t MapColor16(const CelFile& cel, uint32_t value) {
    if (cel.Uncoded()) return Rgb555To888(static_cast<uint16_t>(value));
    return Rgb555To888(cel.plut[value & 31]);
}

namespace {

constexpr uint32_t kUndrawn = 0xFF000000;

struct PixelData {
    const uint8_t* bytes;
    int64_t size;  // whole words only: nothing at or past this offset is read
};

struct Canvas {
    uint32_t* pixels;
    int32_t width;
    int32_t height;
    uint32_t* Row(int32_t y) const { return pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width); }
};

// Headers and values of one depth, read as one bit stream from an offset of the data.
// Callers ask BitsLeft() before reading, so no read passes the end.
template <int Bpp>
class BitCursor {
public:
    BitCursor(const PixelData& data, int64_t at) : data_(data), at_(at) {}

    int64_t BitsLeft() const {
        if constexpr (Bpp == 8) return (data_.size - at_) * 8;  // byte-aligned: bitpos stays 0
        else return (data_.size - at_) * 8 - bits_.bitpos();
    }

    uint32_t Read(int n) {
        if constexpr (Bpp == 8) {
            (void)n;
            return data_.bytes[at_++];
        } else {
            const uint32_t value = bits_.Read(data_.bytes + at_, n);
            at_ += bits_.bytesused();
            return value;
        }
    }

    // The next n 8-bit values, in place.
    const uint8_t* Take(int32_t n) requires(Bpp == 8) {
        const uint8_t* values = data_.bytes + at_;
        at_ += n;
        return values;
    }

private:
    PixelData data_;
    int64_t at_;
    BitReader bits_;
};

int32_t FitsIn(int64_t available, int32_t wanted) {
    return static_cast<int32_t>(std::clamp<int64_t>(available, 0, wanted));
}

// Each row starts with a field giving the distance to the next row in words, less two;
// the next row starts there wherever this row's packets ended. A row's packets are read
// until the row is full or ends, even past that distance: encoders in use count one byte
// short when the last packet ends in the next row, and the console reads the packet whole.
// A row decoder returns the first pixel it did not write; the rest of the row stays undrawn.
template <int FieldBytes, class DecodeRow>
void ForEachPackedRow(const PixelData& data, const Canvas& pic, DecodeRow decodeRow) {
    int64_t rowAt = 0;
    for (int32_t y = 0; y < pic.height; ++y) {
        if (data.size - rowAt < FieldBytes) {  // no field, so no later row can be found
            std::fill(pic.Row(y), pic.Row(pic.height), kUndrawn);
            return;
        }
        const uint32_t field = FieldBytes == 2 ? ReadBE16(data.bytes + rowAt) : data.bytes[rowAt];
        uint32_t* row = pic.Row(y);
        std::fill(row + decodeRow(data, rowAt + FieldBytes, row), row + pic.width, kUndrawn);
        rowAt += (int64_t{field} + 2) * 4;
    }
}

// Unpacked rows fill whole words, and the hardware takes at least two words per row.
int64_t UnpackedStride(int32_t width, int32_t bpp) {
    return std::max<int64_t>(8, (int64_t{width} * bpp + 31) / 32 * 4);
}

template <class DecodeRow>
void ForEachUnpackedRow(const Canvas& pic, int64_t stride, DecodeRow decodeRow) {
    for (int32_t y = 0; y < pic.height; ++y) {
        uint32_t* row = pic.Row(y);
        std::fill(row + decodeRow(y * stride, row), row + pic.width, kUndrawn);
    }
}

// Colours of the next `count` values. Coded 8-bit values use only a 32-entry palette.
template <class Runs, int Bpp, bool Uncoded>
void MapValues(BitCursor<Bpp>& in, int32_t count, const uint32_t* colors, uint32_t* out) {
    // A row past the end of the data has no values, nor any place in the data to point at.
    if (count <= 0) return;
    if constexpr (Bpp == 8 && !Uncoded) {
        Runs::Map32(in.Take(count), count, colors, out);
    } else {
        for (int32_t i = 0; i < count; ++i) out[i] = colors[in.Read(Bpp)];
    }
}

// A packet header: kind in the top two bits, count - 1 in the low six.
enum PacketKind : uint32_t { kEndOfRow = 0, kLiteral = 1, kTransparent = 2, kRepeat = 3 };

template <class Runs, int Bpp, bool Uncoded>
int32_t PackedIndexedRow(BitCursor<Bpp> in, const uint32_t* colors, uint32_t* row, int32_t width) {
    int32_t x = 0;
    while (x < width && in.BitsLeft() >= 8) {
        const uint32_t header = in.Read(8);
        const int32_t run = std::min<int32_t>(static_cast<int32_t>(header & 63) + 1, width - x);
        switch (header >> 6) {
        case kEndOfRow:
            return x;
        case kLiteral: {
            // Values past the row's end are never read.
            const int32_t fit = FitsIn(in.BitsLeft() / Bpp, run);
            MapValues<Runs, Bpp, Uncoded>(in, fit, colors, row + x);
            x += fit;
            if (fit < run) return x;
            break;
        }
        case kTransparent:
            Runs::Fill(row + x, run, kUndrawn);
            x += run;
            break;
        case kRepeat:
            if (in.BitsLeft() < Bpp) return x;
            Runs::Fill(row + x, run, colors[in.Read(Bpp)]);
            x += run;
            break;
        }
    }
    return x;
}

template <class Runs, int Bpp, bool Uncoded = false>
void DecodeIndexed(const PixelData& data, const Canvas& pic, bool packed, const uint32_t* colors) {
    if (packed) {
        ForEachPackedRow<Bpp >= 8 ? 2 : 1>(data, pic, [&](const PixelData& all, int64_t at, uint32_t* row) {
            return PackedIndexedRow<Runs, Bpp, Uncoded>(BitCursor<Bpp>(all, at), colors, row, pic.width);
        });
    } else {
        ForEachUnpackedRow(pic, UnpackedStride(pic.width, Bpp), [&](int64_t at, uint32_t* row) {
            BitCursor<Bpp> in(data, at);
            const int32_t fit = FitsIn(in.BitsLeft() / Bpp, pic.width);
            MapValues<Runs, Bpp, Uncoded>(in, fit, colors, row);
            return fit;
        });
    }
}

template <bool Coded>
uint32_t Color16(uint32_t value, const uint32_t* palette) {
    if constexpr (Coded) return palette[value & 31];
    else return Rgb555To888(static_cast<uint16_t>(value));
}

// Colours of `count` big-endian 16-bit values.
template <class Runs, bool Coded>
void MapValues16(const uint8_t* values, int32_t count, const uint32_t* palette, uint32_t* out) {
    if constexpr (Coded) {
        for (int32_t i = 0; i < count; ++i) out[i] = Color16<true>(ReadBE16(values + 2 * i), palette);
    } else {
        Runs::Rgb555(values, count, out);
    }
}

template <class Runs, bool Coded>
int32_t Packed16Row(const PixelData& data, int64_t at, const uint32_t* palette, uint32_t* row, int32_t width) {
    int32_t x = 0;
    while (x < width && at < data.size) {
        const uint32_t header = data.bytes[at];
        const int32_t count = static_cast<int32_t>(header & 63) + 1;
        const int32_t run = std::min(count, width - x);
        switch (header >> 6) {
        case kEndOfRow:
            return x;
        case kLiteral: {
            const int32_t fit = FitsIn((data.size - at - 1) / 2, run);
            MapValues16<Runs, Coded>(data.bytes + at + 1, fit, palette, row + x);
            x += fit;
            if (fit < run) return x;
            at += 1 + 2 * int64_t{count};  // past every value, also those the row had no room for
            break;
        }
        case kTransparent:
            Runs::Fill(row + x, run, kUndrawn);
            x += run;
            at += 1;
            break;
        case kRepeat:
            if (data.size - at < 3) return x;
            Runs::Fill(row + x, run, Color16<Coded>(ReadBE16(data.bytes + at + 1), palette));
            x += run;
            at += 3;
            break;
        }
    }
    return x;
}

// The frame buffer's own layout: word x of band b holds pixel x of row 2b in its first
// half and of row 2b + 1 in its second.
template <class Runs, bool Coded>
void DecodeLeftRightBands(const PixelData& data, const Canvas& pic, const uint32_t* palette) {
    const int64_t stride = std::max<int64_t>(8, 4 * int64_t{pic.width});
    for (int32_t y = 0; y < pic.height; y += 2) {
        const int64_t at = y / 2 * stride;
        uint32_t* upper = pic.Row(y);
        uint32_t* lower = y + 1 < pic.height ? pic.Row(y + 1) : nullptr;
        const int32_t fit = FitsIn((data.size - at) / 4, pic.width);
        const uint8_t* words = fit > 0 ? data.bytes + at : nullptr;  // no pointer past the data
        if constexpr (!Coded) {
            if (lower && fit > 0) {
                Runs::Rgb555Pairs(words, fit, upper, lower);
            } else {
                for (int32_t x = 0; x < fit; ++x) upper[x] = Color16<false>(ReadBE16(words + 4 * x), palette);
            }
        } else {
            for (int32_t x = 0; x < fit; ++x) {
                upper[x] = Color16<true>(ReadBE16(words + 4 * x), palette);
                if (lower) lower[x] = Color16<true>(ReadBE16(words + 4 * x + 2), palette);
            }
        }
        std::fill(upper + fit, upper + pic.width, kUndrawn);
        if (lower) std::fill(lower + fit, lower + pic.width, kUndrawn);
    }
}

template <class Runs, bool Coded>
void Decode16(const PixelData& data, const Canvas& pic, bool packed, bool leftRight, const uint32_t* palette) {
    if (!packed && leftRight) {
        DecodeLeftRightBands<Runs, Coded>(data, pic, palette);
    } else if (packed) {
        ForEachPackedRow<2>(data, pic, [&](const PixelData& all, int64_t at, uint32_t* row) {
            return Packed16Row<Runs, Coded>(all, at, palette, row, pic.width);
        });
    } else {
        ForEachUnpackedRow(pic, UnpackedStride(pic.width, 16), [&](int64_t at, uint32_t* row) {
            const int32_t fit = FitsIn((data.size - at) / 2, pic.width);
            if (fit > 0) MapValues16<Runs, Coded>(data.bytes + at, fit, palette, row);
            return fit;
        });
    }
}

// Every colour a value can take comes in `colors`, worked out once per picture.
template <class Runs>
void DecodePixels(const PixelData& data, const Canvas& pic, int32_t bpp, bool packed, bool uncoded, bool leftRight,
                  const uint32_t* colors) {
    switch (bpp) {
    case 1: DecodeIndexed<Runs, 1>(data, pic, packed, colors); break;
    case 2: DecodeIndexed<Runs, 2>(data, pic, packed, colors); break;
    case 4: DecodeIndexed<Runs, 4>(data, pic, packed, colors); break;
    case 6: DecodeIndexed<Runs, 6>(data, pic, packed, colors); break;
    case 8:
        if (uncoded) DecodeIndexed<Runs, 8, true>(data, pic, packed, colors);
        else DecodeIndexed<Runs, 8>(data, pic, packed, colors);
        break;
    default:
        if (uncoded) Decode16<Runs, false>(data, pic, packed, leftRight, colors);
        else Decode16<Runs, true>(data, pic, packed, leftRight, colors);
        break;
    }
}

}  // namespace

Result<Picture> DecodeCel(const CelFile& cel) {
    const int32_t bpp = cel.BitsPerPixel();
    if (bpp < 0)
        return MakeError(ErrorCode::Unsupported, "depth code " + std::to_string(cel.DepthCode()) + " is not decoded");
    Result<Picture> picture = Picture::Allocate(cel.width, cel.height, PixelOrder::RedLow);
    if (!picture) return std::move(picture).error();
    const PixelData data{cel.pdat.data(), static_cast<int64_t>(cel.pdat.size()) / 4 * 4};
    const Canvas pic{picture->pixels(), cel.width, cel.height};
    uint32_t colors[256];
    if (bpp == 16) {
        for (uint32_t v = 0; v < 32; ++v) colors[v] = MapColor16(cel, v);
    } else {
        for (uint32_t v = 0; v < (1u << bpp); ++v) colors[v] = MapIndexedColor(cel, v, bpp);
    }
    const bool packed = cel.Packed();
    const bool uncoded = cel.Uncoded();
    const bool leftRight = cel.ccb[kCcbPre1] & kPre1LeftRightFlag;
    WithPixelRuns(
        [&](auto runs) { DecodePixels<decltype(runs)>(data, pic, bpp, packed, uncoded, leftRight, colors); });
    return picture;
}

Result<std::vector<uint32_t>> DecodeCelValues8(const CelFile& cel) {
    if (cel.BitsPerPixel() != 8) return MakeError(ErrorCode::Unsupported, "not a cel of 8 bits a pixel");
    std::vector<uint32_t> values(static_cast<std::size_t>(cel.width) * static_cast<std::size_t>(cel.height));
    const PixelData data{cel.pdat.data(), static_cast<int64_t>(cel.pdat.size()) / 4 * 4};
    const Canvas pic{values.data(), cel.width, cel.height};
    // Each value as its own "colour": the uncoded path maps all eight bits.
    uint32_t same[256];
    for (uint32_t v = 0; v < 256; ++v) same[v] = v;
    WithPixelRuns([&](auto runs) { DecodeIndexed<decltype(runs), 8, true>(data, pic, cel.Packed(), same); });
    return values;
}

}  // namespace tarnwick
