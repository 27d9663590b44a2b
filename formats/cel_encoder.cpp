/*
 * Turns a picture into the pixel data and preamble words of a CEL. A CelForm, read from an
 * existing cel or filled in by the caller, settles the layout that the other steps follow.
 * CelValues turns pixels into palette indices or colours and EncodeCelPixels lays those out as
 * rows, so both need the same form: the undrawn marker kept for packed rows has no place in
 * unpacked ones. PictureColours gathers colours when a palette has to be made first. CheckCelSize
 * belongs before CelPre0 and CelPre1, which store sizes without testing them.
 */
#include "formats/cel_encoder.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "core/bytes.h"
#include "formats/cel_packer.h"
#include "formats/palette_hash.h"
#include "formats/pixel_loops.h"

namespace tarnwick {
namespace {

constexpr int32_t kMostWidth = 2048;  // the control block counts pixels of a row in 11 bits
constexpr int32_t kMostRows = 1024;   // and rows in 10
constexpr uint32_t kPre0RowsShift = 6;
constexpr uint32_t kPre1LowBlueFromData = 0x00001000;  // set in the kit's own cels

// Tests the top byte alone, so the 0xFF000000 that the decoder gives undrawn pixels matches
// whatever the colour bytes hold.
bool Undrawn(uint32_t word) { return word >> 24 == 0xFF; }

// An uncoded 8-bit value: the top three bits of red and green, two of blue.
uint32_t ThreeThreeTwo(uint32_t colour) { return (colour >> 12 & 7) << 5 | (colour >> 7 & 7) << 2 | (colour >> 3 & 3); }

// A coded 8-bit value is a five-bit palette index with three multiply bits above it.
constexpr uint32_t kIndexBits = 31;
constexpr uint32_t kNeutralMultiply = 7u << 5;

// Coded 8-bit indices with their multiply bits. Where the kept value's entry gives the
// pixel's colour (the same entry, or another of the same colour) it stays as it was; else
// the multiply value is neutral.
void AddMultiplyBits(std::vector<uint32_t>& values, std::span<const uint32_t> kept, std::span<const uint16_t> plut) {
    // Kept values of another count belong to a picture of another size and cannot be matched pixel
    // for pixel, so none of them is used.
    const bool keeps = kept.size() == values.size();
    for (std::size_t i = 0; i < values.size(); ++i) {
        uint32_t& value = values[i];
        if (value == kTransparentValue) continue;
        // plut.size() stands for no usable kept value, which includes a pixel the kept data leaves
        // undrawn, as 0xFF000000 is above 0xFF. It equals no index and fails the range test below,
        // so such a pixel gets the neutral multiply.
        const uint32_t was = keeps && kept[i] <= 0xFF ? kept[i] & kIndexBits : plut.size();
        const bool same = was == value || (was < plut.size() && (plut[was] & 0x7FFF) == (plut[value] & 0x7FFF));
        // With 0x65 kept (multiply 3, index 5), a pixel still at index 5 stays 0x65, while one now
        // at index 9 of another colour becomes 0xE9.
        value = same ? kept[i] : value | kNeutralMultiply;
    }
}

std::string Place(int64_t index, int32_t width) {
    return "(" + std::to_string(index % width) + ", " + std::to_string(index / width) + ")";
}

// The lowest byte of the word is printed first. The buffer holds the sign, six digits and the
// closing zero.
std::string ColourText(uint32_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", word & 0xFF, word >> 8 & 0xFF, word >> 16 & 0xFF);
    return text;
}

// Inverts the reader's depth table by search. A depth the table lacks gives 0, a code the decoder
// refuses.
uint32_t DepthCodeOf(int32_t bpp) {
    for (uint32_t code = 0; code < 8; ++code)
        if (kBitsPerPixelByDepth[code] == bpp) return code;
    return 0;
}

// Rows of data the control block counts: two picture rows to one in the left-right layout.
int32_t DataRows(const CelForm& form, int32_t height) { return form.leftRight ? (height + 1) / 2 : height; }

// In the left-right layout each column takes a whole word, 16 bits for each of its two rows. The
// floor of 8 bytes is there because the row length is stored as words less two.
int64_t RowBytes(const CelForm& form, int32_t width) {
    return form.leftRight ? std::max<int64_t>(8, 4 * int64_t{width}) : UnpackedRowBytes(width, form.bpp);
}

}  // namespace

CelForm CelForm::Of(const CelFile& cel) {
    CelForm form;
    form.bpp = cel.BitsPerPixel();
    form.uncoded = cel.Uncoded();
    form.packed = cel.Packed();
    // The flag counts only for unpacked 16-bit cels, so code that sees leftRight need not test the
    // depth or packing again.
    form.leftRight = !form.packed && form.bpp == 16 && (cel.ccb[kCcbPre1] & kPre1LeftRightFlag);
    form.drawsBlack = cel.ccb[kCcbFlags] & kCcbDrawsBlackFlag;
    return form;
}

// Depths of 1, 2 and 4 bits give 2, 4 and 16 entries; from 6 bits up the index is five bits wide,
// hence 32.
int32_t CelForm::PaletteEntries() const { return bpp < 6 ? 1 << bpp : 32; }

Result<std::vector<uint32_t>> CelValues(const Picture& picture, const CelForm& form, std::span<const uint16_t> plut,
                                        std::span<const uint32_t> kept) {
    const bool coded = !form.uncoded;
    // Entries past what the depth can index are ignored, even where `plut` holds more.
    const auto entries = static_cast<int32_t>(std::min<std::size_t>(plut.size(), form.PaletteEntries()));
    std::vector<int32_t> entryOf;  // every colour's entry, made only when the hash is not taken
    auto makeEntryOf = [&] {
        entryOf.assign(0x8000, -1);
        // Filled from the last entry down so that the first of several equal colours wins: with
        // one colour at entries 2 and 5, 2 is written last.
        for (int32_t i = entries - 1; i >= 0; --i) entryOf[plut[static_cast<std::size_t>(i)] & 0x7FFF] = i;
    };
    // What an undrawn pixel becomes; -1 when this form cannot leave one undrawn.
    int64_t undrawnValue = kTransparentValue;
    // An unpacked row has no marker for undrawn pixels and can only use colour 0. That is the
    // value 0 when uncoded, and when coded the first entry that is black in its low 15 bits.
    if (!form.packed) {
        const auto black = std::find_if(plut.begin(), plut.begin() + entries, [](uint16_t c) { return (c & 0x7FFF) == 0; });
        undrawnValue = form.drawsBlack ? -1 : !coded ? 0 : black == plut.begin() + entries ? -1 : black - plut.begin();
    }

    // Vector passes first, which leave undrawn pixels as kTransparentValue and colours not
    // in the palette as no entry; the pixel by pixel pass below only when either needs it.
    const int64_t count = picture.pixelCount();
    std::vector<uint32_t> values(static_cast<std::size_t>(count));
    bool anyUndrawn = false, missing = false;
    const std::optional<PaletteHash> hash =
        coded && HashedLookUpIsFast() ? HashPalette(plut, entries) : std::optional<PaletteHash>();
    if (hash) {
        missing = LookUpHashed(*hash, picture.pixels(), count, kTransparentValue, values.data(), anyUndrawn);
    } else {
        if (coded) makeEntryOf();
        // The row is converted in place: first to 15-bit colours, then, if coded, from those to
        // palette indices.
        WithPixelRuns([&](auto runs) {
            for (int32_t y = 0; y < picture.height(); ++y) {
                uint32_t* row = values.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width());
                anyUndrawn |= runs.To555(picture.row(y), picture.width(), kTransparentValue, row);
                if (coded) missing |= runs.LookUp(row, picture.width(), entryOf.data(), row);
            }
        });
    }
    // The values stand as they are when every colour was found and undrawn pixels, if there are
    // some, may keep kTransparentValue, as in packed rows.
    if (!missing && (!anyUndrawn || undrawnValue == kTransparentValue)) {
        if (!coded && form.bpp == 8)
            for (uint32_t& value : values)
                if (value != kTransparentValue) value = ThreeThreeTwo(value);
        if (coded && form.bpp == 8) AddMultiplyBits(values, kept, plut.first(static_cast<std::size_t>(entries)));
        return values;
    }

    // The hash path skipped this table, and the pass below needs it. That pass starts again from
    // the picture's own words and overwrites each value, so an error names the first offending
    // pixel in row order.
    if (coded && entryOf.empty()) makeEntryOf();
    const uint32_t* words = picture.pixels();
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t word = words[i];
        if (Undrawn(word)) {
            if (undrawnValue < 0)
                return MakeError(ErrorCode::BadData,
                                 "the pixel at " + Place(i, picture.width()) + " is transparent, but " +
                                     (form.drawsBlack ? std::string("this cel draws every pixel of its rows")
                                                      : std::string("the palette has no black entry to leave it undrawn")));
            values[static_cast<std::size_t>(i)] = static_cast<uint32_t>(undrawnValue);
            continue;
        }
        const uint16_t c = Rgb888To555(word);
        uint32_t value = c;
        if (coded) {
            if (entryOf[c] < 0)
                return MakeError(ErrorCode::BadData, "the colour " + ColourText(word) + " at " +
                                                         Place(i, picture.width()) + " is in no entry of the palette");
            value = static_cast<uint32_t>(entryOf[c]);
        } else if (form.bpp == 8) {
            value = ThreeThreeTwo(c);
        }
        values[static_cast<std::size_t>(i)] = value;
    }
    if (coded && form.bpp == 8) AddMultiplyBits(values, kept, plut.first(static_cast<std::size_t>(entries)));
    return values;
}

void PictureColours::Add(const Picture& picture) {
    const uint32_t* words = picture.pixels();
    for (int64_t i = 0; i < picture.pixelCount(); ++i) {
        // Undrawn pixels are noted apart from black ones, since only unpacked forms need a palette
        // entry for them.
        if (Undrawn(words[i])) undrawn_ = true;
        else seen_[Rgb888To555(words[i])] = true;
    }
    ++pictures_;
}

Result<std::vector<uint16_t>> PictureColours::Palette(const CelForm& form) const {
    std::vector<uint16_t> palette;
    // Black is tested within the one loop, so it enters once even when it is both seen and needed
    // for undrawn pixels. The palette is built whole before its size is tested, so that the error
    // can give the full count.
    for (uint32_t c = 0; c < 0x8000; ++c)
        if (seen_[c] || (c == 0 && undrawn_ && !form.packed)) palette.push_back(static_cast<uint16_t>(c));
    if (palette.size() > static_cast<std::size_t>(form.PaletteEntries()))
        return MakeError(ErrorCode::TooLarge, std::string(pictures_ > 1 ? "the pictures have " : "the picture has ") +
                                                  std::to_string(palette.size()) + " colours; " +
                                                  (form.bpp == 8 ? "an " : "a ") + std::to_string(form.bpp) + "-bit coded cel holds at most " +
                                                  std::to_string(form.PaletteEntries()));
    return palette;
}

Result<std::vector<uint16_t>> PaletteOfPictures(std::span<const Picture> pictures, const CelForm& form) {
    PictureColours colours;
    for (const Picture& picture : pictures) colours.Add(picture);
    return colours.Palette(form);
}

// `values` must hold width times height entries, made for the same form.
Result<std::vector<uint8_t>> EncodeCelPixels(const std::vector<uint32_t>& values, int32_t width, int32_t height,
                                             const CelForm& form) {
    std::vector<uint8_t> out;
    const auto w = static_cast<std::size_t>(width);
    // Room for the longest rows each form can have: a packed row is at worst its values, a
    // header for every 64 of them, and its field.
    out.reserve(static_cast<std::size_t>(height) *
                static_cast<std::size_t>(RowBytes(form, width) + (form.packed ? int64_t{width} / 64 + 8 : 0)));
    if (form.packed) {
        PackedRowWriter rows;
        for (int32_t y = 0; y < height; ++y)
            if (Status row = rows.Append(values.data() + y * w, width, form.bpp, out); !row) {
                // The packer knows nothing of the row's place in the picture, so the row number is
                // put before its message here.
                Error error = std::move(row).error();
                error.cause = "row " + std::to_string(y) + ": " + error.cause;
                return error;
            }
    } else if (form.leftRight) {
        const std::vector<uint32_t> black(w, 0);  // the lower half of an odd height's last band
        WithPixelRuns([&](auto runs) {
            for (int32_t y = 0; y < height; y += 2) {
                const std::size_t start = out.size();
                // Zero fill covers what the pixels do not reach: a row one pixel wide has 4 bytes
                // of data in its 8.
                out.resize(start + static_cast<std::size_t>(RowBytes(form, width)), 0);
                runs.StoreBE16Pairs(values.data() + y * w, y + 1 < height ? values.data() + (y + 1) * w : black.data(),
                                    width, out.data() + start);
            }
        });
    } else {
        for (int32_t y = 0; y < height; ++y) AppendUnpackedRow(values.data() + y * w, width, form.bpp, out);
    }
    return out;
}

Status CheckCelSize(int32_t width, int32_t height, const CelForm& form) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width > kMostWidth) return MakeError(ErrorCode::TooLarge, "the picture is " + size + "; a cel is at most 2048 pixels wide");
    // Counts data rows, not picture rows, so a left-right picture may be twice as tall.
    if (DataRows(form, height) > kMostRows)
        return MakeError(ErrorCode::TooLarge,
                         "the picture is " + size + "; a cel has at most " +
                             std::string(form.leftRight ? "2048 rows in the left-right layout" : "1024 rows"));
    if (int64_t{width} * height > kCelPixelLimit)
        return MakeError(ErrorCode::TooLarge, "the picture is " + size + "; a cel has at most 1,000,000 pixels");
    // The field holds the row's words less two. At 6 bits a pixel, 1370 pixels make 257 words and
    // just fit in 255, well below the width limit above. Packed rows vary with their content, so
    // their length is tested as each is written.
    const int64_t fieldMost = form.bpp >= 8 ? 1023 : 255;
    if (!form.packed && RowBytes(form, width) / 4 - 2 > fieldMost)
        return MakeError(ErrorCode::TooLarge, "the picture is " + size + "; an unpacked row of " +
                                                  std::to_string(form.bpp) + " bits a pixel holds at most " +
                                                  std::to_string((fieldMost + 2) * 32 / form.bpp) + " pixels");
    return {};
}

// Rows are stored less one, so `height` must be at least 1. For 240 rows, 239 shifted by 6 gives
// 0x3BC0.
uint32_t CelPre0(const CelForm& form, int32_t height) {
    return DepthCodeOf(form.bpp) | (form.uncoded ? kPre0UncodedFlag : 0) |
           static_cast<uint32_t>(DataRows(form, height) - 1) << kPre0RowsShift;
}

uint32_t CelPre1(const CelForm& form, int32_t width) {
    // Packed cels do not use the field; kit tools fill it in all the same.
    const auto rowWords = static_cast<uint32_t>(RowBytes(form, width) / 4 - 2) & (form.bpp >= 8 ? 0x3FF : 0xFF);
    // An unpacked, uncoded 16-bit cel 320 pixels wide has 160 words a row: 158 goes in at bit 16
    // and 319 at the bottom, giving 0x009E113F.
    return rowWords << (form.bpp >= 8 ? 16 : 24) | kPre1LowBlueFromData | (form.leftRight ? kPre1LeftRightFlag : 0) |
           static_cast<uint32_t>(width - 1);
}

}  // namespace tarnwick
