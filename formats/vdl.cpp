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

void ApplyCommand(ColourTable& table, uint32_t word) {
    const auto r = static_cast<uint8_t>(word >> 16), g = static_cast<uint8_t>(word >> 8), b = static_cast<uint8_t>(word);
    if ((word & 0x80000000) == 0) {
        // Bits 30-29 choose the parts written: all three, or blue, green or red alone.
        const uint32_t which = word >> 29 & 3, reg = word >> 24 & 31;
        if (which == 0 || which == 3) table.red[reg] = r;
        if (which == 0 || which == 2) table.green[reg] = g;
        if (which == 0 || which == 1) table.blue[reg] = b;
    } else if ((word & kBackgroundMask) == kBackground) {
        table.red[32] = r;
        table.green[32] = g;
        table.blue[32] = b;
    } else if ((word & kDisplayControlMask) == kDisplayControl) {
        table.fixedForTopBit = (word & kFixedClutForTopBit) != 0;
    }
    // Anything else (padding, other display commands) leaves the colours alone.
}

uint32_t LinearLevel(uint32_t part) { return part << 3 | part >> 2; }

// The sums of a value's three looked-up levels, ten bits apart: two values' sums add
// without carrying from one colour into the next.
const std::array<uint32_t, 32768>& DeepSums() {
    static const std::array<uint32_t, 32768> sums = [] {
        constexpr std::array<uint8_t, 32> levels = SlideShowLevels();
        std::array<uint32_t, 32768> t{};
        for (uint32_t v = 0; v < t.size(); ++v)
            t[v] = levels[v >> 10 & 31] | uint32_t{levels[v >> 5 & 31]} << 10 | uint32_t{levels[v & 31]} << 20;
        return t;
    }();
    return sums;
}

}  // namespace

void MapThroughTable(const ColourTable& table, const uint8_t* values, int32_t count, int32_t step, uint32_t* out) {
    uint32_t red[32], green[32], blue[32];
    for (uint32_t j = 0; j < 32; ++j) {
        red[j] = table.red[j];
        green[j] = uint32_t{table.green[j]} << 8;
        blue[j] = uint32_t{table.blue[j]} << 16;
    }
    const uint32_t background = table.red[32] | uint32_t{table.green[32]} << 8 | uint32_t{table.blue[32]} << 16;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t v = ReadBE16(values + static_cast<std::ptrdiff_t>(i) * step);
        const uint32_t r = v >> 10 & 31, g = v >> 5 & 31, b = v & 31;
        if ((v & 0x7FFF) == 0) out[i] = background;
        else if (table.fixedForTopBit && (v & 0x8000)) out[i] = LinearLevel(r) | LinearLevel(g) << 8 | LinearLevel(b) << 16;
        else out[i] = red[r] | green[g] | blue[b];
    }
}

uint32_t VdlColour(const ColourTable& table, uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    uint32_t word = 0;
    MapThroughTable(table, bytes, 1, 2, &word);
    return word;
}

void MapDeepColour(const uint8_t* words, int64_t count, uint32_t* out) {
    const std::array<uint32_t, 32768>& sums = DeepSums();
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* w = words + 4 * i;
        const uint32_t total = sums[(w[0] << 8 | w[1]) & 0x7FFF] + sums[(w[2] << 8 | w[3]) & 0x7FFF];
        out[i] = (total >> 1 & 0xFF) | (total >> 11 & 0xFF) << 8 | (total >> 21 & 0xFF) << 16;
    }
}

uint32_t Deep24Colour(uint32_t word) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                              static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
    uint32_t out = 0;
    MapDeepColour(bytes, 1, &out);
    return out;
}

ColourTable ColourTable::Linear() {
    ColourTable table;
    for (uint32_t j = 0; j < 32; ++j) table.red[j] = table.green[j] = table.blue[j] = static_cast<uint8_t>(LinearLevel(j));
    return table;
}

Result<VdlTables> ParseVdl(const uint8_t* body, std::size_t size, int32_t lines) {
    if (lines <= 0) return MakeError(ErrorCode::BadData, "a colour table list for an empty picture");
    if (size < 4) return MakeError(ErrorCode::BadData, "the colour table list is cut short");
    const uint32_t count = static_cast<uint32_t>(ReadBE32(body));
    if (count == 0) return MakeError(ErrorCode::BadData, "the colour table list is empty");
    VdlTables out;
    out.tableOfLine.reserve(static_cast<std::size_t>(lines));
    ColourTable current = ColourTable::Linear();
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
        for (std::size_t i = 0; i < commands; ++i)
            ApplyCommand(current, static_cast<uint32_t>(ReadBE32(body + at + 4 * (kEntryHeaderWords + i))));
        at += std::min(words * 4, size - at);
        out.tables.push_back(current);
        const bool last = entry + 1 == count || persistence == 0;
        const std::size_t remaining = static_cast<std::size_t>(lines) - out.tableOfLine.size();
        const std::size_t span = last ? remaining : std::min<std::size_t>(persistence, remaining);
        out.tableOfLine.insert(out.tableOfLine.end(), span, static_cast<uint32_t>(out.tables.size() - 1));
        if (last) break;
    }
    // Entries that end above the bottom leave the last table in force below them.
    out.tableOfLine.resize(static_cast<std::size_t>(lines), static_cast<uint32_t>(out.tables.size() - 1));
    return out;
}

}  // namespace tarnwick
