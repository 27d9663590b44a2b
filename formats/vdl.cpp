#include "formats/vdl.h"

#include <algorithm>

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

}  // namespace

ColourTable ColourTable::Linear() {
    ColourTable table;
    for (uint32_t j = 0; j < 32; ++j) table.red[j] = table.green[j] = table.blue[j] = static_cast<uint8_t>(j << 3 | j >> 2);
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
