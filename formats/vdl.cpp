#include "formats/vdl.h"

#include <algorithm>
#include <cstddef>

#include "core/bytes.h"

namespace tarnwick {
namespace {

constexpr std::size_t kEntryHeaderWords = 4;  // DMA control, two buffer addresses, next entry
constexpr uint32_t kDisplayControlMask = 0xFC000000;
constexpr uint32_t kDisplayControl = 0xC0000000;
constexpr uint32_t kFixedClutForTopBit = 0x02000000;
constexpr uint32_t kBackgroundMask = 0xFF000000;
constexpr uint32_t kBackground = 0xE0000000;

uint32_t LinearLevel(uint32_t part) { return part << 3 | part >> 2; }

// Colour words are most of a list: the common one, all three parts of a register, is a
// single store.
void Apply(PackedColourTable& table, uint32_t word) {
    if ((word & 0xE0000000) == 0) {
        table.rgb[word >> 24] = word & 0xFFFFFF;
    } else if ((word & 0x80000000) == 0) {
        // Bits 30-29 choose the parts written: blue, green or red alone.
        const uint32_t written = 0xFF0000 >> (8 * (3 - (word >> 29 & 3)));
        uint32_t& reg = table.rgb[word >> 24 & 31];
        reg = (reg & ~written) | (word & written);
    } else if ((word & kBackgroundMask) == kBackground) {
        table.rgb[32] = word & 0xFFFFFF;
    } else if ((word & kDisplayControlMask) == kDisplayControl) {
        table.fixedForTopBit = (word & kFixedClutForTopBit) != 0;
    }
    // Anything else (padding, other display commands) leaves the colours alone.
}

bool SameTable(const PackedColourTable& a, const PackedColourTable& b) {
    return a.rgb == b.rgb && a.fixedForTopBit == b.fixedForTopBit;
}

}  // namespace

PackedColourTable::PackedColourTable(const ColourTable& table) : fixedForTopBit(table.fixedForTopBit) {
    for (std::size_t j = 0; j < rgb.size(); ++j)
        rgb[j] = uint32_t{table.red[j]} << 16 | uint32_t{table.green[j]} << 8 | table.blue[j];
}

PackedColourTable PackedColourTable::Linear() {
    PackedColourTable table;
    for (uint32_t j = 0; j < 32; ++j) table.rgb[j] = LinearLevel(j) * 0x010101;
    return table;
}

void MapThroughTable(const PackedColourTable& table, const uint8_t* values, int32_t count, int32_t step,
                     uint32_t* out) {
    uint32_t red[32], green[32], blue[32];
    for (uint32_t j = 0; j < 32; ++j) {
        red[j] = table.rgb[j] >> 16 & 0xFF;
        green[j] = table.rgb[j] & 0xFF00;
        blue[j] = (table.rgb[j] & 0xFF) << 16;
    }
    const uint32_t bg = table.rgb[32];
    const uint32_t background = (bg >> 16 & 0xFF) | (bg & 0xFF00) | (bg & 0xFF) << 16;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t v = ReadBE16(values + static_cast<std::ptrdiff_t>(i) * step);
        const uint32_t r = v >> 10 & 31, g = v >> 5 & 31, b = v & 31;
        if ((v & 0x7FFF) == 0) out[i] = background;
        else if (table.fixedForTopBit && (v & 0x8000)) out[i] = LinearLevel(r) | LinearLevel(g) << 8 | LinearLevel(b) << 16;
        else out[i] = red[r] | green[g] | blue[b];
    }
}

uint32_t VdlColour(const PackedColourTable& table, uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    uint32_t word = 0;
    MapThroughTable(table, bytes, 1, 2, &word);
    return word;
}

uint32_t Deep24Colour(uint32_t word) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                              static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
    uint32_t out = 0;
    MapDeepColour(LoopSet::Plain, bytes, 1, &out);
    return out;
}

Result<VdlTables> ParseVdl(const uint8_t* body, std::size_t size, int32_t lines) {
    return ParseVdl(BestLoopSet(), body, size, lines);
}

Result<VdlTables> ParseVdl(LoopSet loops, const uint8_t* body, std::size_t size, int32_t lines) {
    if (lines <= 0) return MakeError(ErrorCode::BadData, "a colour table list for an empty picture");
    if (size < 4) return MakeError(ErrorCode::BadData, "the colour table list is cut short");
    const uint32_t count = static_cast<uint32_t>(ReadBE32(body));
    if (count == 0) return MakeError(ErrorCode::BadData, "the colour table list is empty");
    VdlTables out;
    out.tableOfLine.reserve(static_cast<std::size_t>(lines));
    std::size_t at = 4;
    for (uint32_t entry = 0; entry < count && out.tableOfLine.size() < static_cast<std::size_t>(lines); ++entry) {
        if (size - at < kEntryHeaderWords * 4)
            return MakeError(ErrorCode::BadData, "a colour table entry is cut short").AtOffset(static_cast<int64_t>(at));
        const uint32_t control = static_cast<uint32_t>(ReadBE32(body + at));
        const std::size_t commands = control >> 9 & 0x3F;
        const uint32_t persistence = control & 0x1FF;
        // Entries are padded to whole groups of four words.
        const std::size_t words = (kEntryHeaderWords + commands + 3) / 4 * 4;
        if ((size - at) / 4 < kEntryHeaderWords + commands)
            return MakeError(ErrorCode::BadData, "a colour table entry is cut short").AtOffset(static_cast<int64_t>(at));
        // Each entry starts from a copy of the one before, written long enough ago for
        // the copy not to wait on the stores.
        if (out.tables.empty()) out.tables.push_back(PackedColourTable::Linear());
        else out.tables.push_back(out.tables.back());
        PackedColourTable& current = out.tables.back();
        for (std::size_t i = 0; i < commands;) {
            const uint8_t* word = body + at + 4 * (kEntryHeaderWords + i);
            if (word[0] == 0 && commands - i >= 32 && TakeWholeTable(loops, word, current)) {
                i += 32;
            } else {
                Apply(current, static_cast<uint32_t>(ReadBE32(word)));
                ++i;
            }
        }
        // An entry that changes nothing shares the table before it: a list of one entry a
        // line costs a table only for each line whose colours change.
        if (out.tables.size() >= 2 && SameTable(current, out.tables[out.tables.size() - 2])) out.tables.pop_back();
        at += std::min(words * 4, size - at);
        const bool last = entry + 1 == count || persistence == 0;
        const std::size_t remaining = static_cast<std::size_t>(lines) - out.tableOfLine.size();
        const std::size_t span = last ? remaining : std::min<std::size_t>(persistence, remaining);
        // Mostly one line an entry: a loop costs less than an insert's call.
        for (std::size_t k = 0; k < span; ++k) out.tableOfLine.push_back(static_cast<uint32_t>(out.tables.size() - 1));
        if (last) break;
    }
    // Entries that end above the bottom leave the last table in force below them.
    out.tableOfLine.resize(static_cast<std::size_t>(lines), static_cast<uint32_t>(out.tables.size() - 1));
    return out;
}

}  // namespace tarnwick
