#pragma once
// Colour tables of the display: the VDL chunk an IMAG file may carry after its pixels, and
// the fixed table the console's 24-bit slide show loads. A 16-bit frame-buffer value does
// not name a colour by itself: each of its three 5-bit parts picks an 8-bit level from
// the table of its colour.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/error.h"
#include "formats/loop_set.h"

namespace tarnwick {

// The 33 registers of one colour table set: 0-31 by 5-bit part, 32 the background.
struct ColourTable {
    uint8_t red[33] = {};
    uint8_t green[33] = {};
    uint8_t blue[33] = {};
    bool fixedForTopBit = false;  // values with bit 15 set take the linear table instead
};

// The same registers as a list's colour words write them, one word a register: red in
// bits 16-23, green in 8-15, blue in 0-7. A list is read into these, one store a word.
struct PackedColourTable {
    std::array<uint32_t, 33> rgb{};
    bool fixedForTopBit = false;

    PackedColourTable() = default;
    // Not explicit: a table set up part by part maps as it is.
    PackedColourTable(const ColourTable& table);
    // The linear table the display starts with: level = part scaled to 8 bits.
    static PackedColourTable Linear();
};

// The table in force on every line of a picture.
struct VdlTables {
    std::vector<PackedColourTable> tables;
    std::vector<uint32_t> tableOfLine;  // one index into `tables` per picture line
    const PackedColourTable& ForLine(int32_t y) const { return tables[tableOfLine[static_cast<std::size_t>(y)]]; }
};

// A VDL chunk's body (after tag and size) for a picture of `lines` lines. Each entry's
// colour words change the registers from the previous entry on; an entry holds for its
// line count, the last one to the bottom.
Result<VdlTables> ParseVdl(const uint8_t* body, std::size_t size, int32_t lines);

// `count` big-endian 16-bit frame-buffer values, `step` bytes apart, through a table, as
// picture words with red in bits 0-7. Values whose three parts are all 0 show the
// background register.
void MapThroughTable(const PackedColourTable& table, const uint8_t* values, int32_t count, int32_t step, uint32_t* out);
uint32_t VdlColour(const PackedColourTable& table, uint16_t value);
// A band of two rows: `count` words, each holding the value of an `upper` pixel in its
// first half and of a `lower` pixel in its second, each row through its own table.
void MapBandThroughTables(const PackedColourTable& upperTable, const PackedColourTable& lowerTable,
                          const uint8_t* words, int32_t count, uint32_t* upper, uint32_t* lower);

// The 24-bit slide show's table, the same for red, green and blue: the low half of the
// parts counts up in steps of 2 (0-7 from 0, 8-15 from 241), the high half down from 240
// in steps of 16. A word's two values are looked up and averaged, one carrying the coarse
// level of a colour and the other the fine one.
constexpr std::array<uint8_t, 32> SlideShowLevels() {
    std::array<uint8_t, 32> levels{};
    for (uint32_t j = 0; j < 32; ++j)
        levels[j] = static_cast<uint8_t>(j < 8 ? 2 * j : j < 16 ? 2 * j + 225 : (31 - j) * 16);
    return levels;
}

// `count` big-endian words of a 32-bit-per-pixel IMAG as picture words.
void MapDeepColour(const uint8_t* words, int64_t count, uint32_t* out);
uint32_t Deep24Colour(uint32_t word);

// The same, with the set of loops named (loop_set.h), so that each can be held against the
// plain loops; the functions above take the best the processor runs.
Result<VdlTables> ParseVdl(LoopSet loops, const uint8_t* body, std::size_t size, int32_t lines);
// 32 colour words that set registers 0-31 in order, all three parts each, taken into
// `table` at once; false, and nothing taken, for any others and for the plain loops.
bool TakeWholeTable(LoopSet loops, const uint8_t* words, PackedColourTable& table);
void MapDeepColour(LoopSet loops, const uint8_t* words, int64_t count, uint32_t* out);
void MapBandThroughTables(LoopSet loops, const PackedColourTable& upperTable, const PackedColourTable& lowerTable,
                          const uint8_t* words, int32_t count, uint32_t* upper, uint32_t* lower);

}  // namespace tarnwick
