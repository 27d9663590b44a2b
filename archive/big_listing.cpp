#include "archive/big_listing.h"

#include <algorithm>
#include <new>

#include "archive/file_name.h"
#include "core/bytes.h"

namespace tarnwick {

HackStr hackstr;

namespace {

constexpr int64_t kEntryBytes = 12;
constexpr int64_t kHeadBytes = 16;
// Table entries fetched per read; the entries are still taken strictly in file order.
constexpr uint32_t kEntriesPerRead = 512;

archdata MemberEntry(uint32_t index, uint32_t count, uint32_t id, uint32_t size, uint32_t offset) {
    archdata entry;
    entry.offset = offset;
    entry.size = size;
    entry.kind = 1;
    entry.name = PadNumber(static_cast<int32_t>(index), static_cast<int32_t>(count)) + ".big";
    entry.description = "Extracted file from BIG archive, N" + std::to_string(index) +
                        ", header ID 0x" + Hex8(id);
    return entry;
}

int ListInto(File& file, uint32_t start, int64_t fileSize, HackStr& state) {
    Vorn_CSDinamic_Array<archdata> listing;
    uint8_t head[kHeadBytes];
    if (!file.Seek(start) || file.Read(head, 4) != 4) return 0;
    const uint32_t count = SwapBE32(LoadWord(head, 0));
    if (count == 0 || count * kEntryBytes + kHeadBytes > fileSize) return 0;
    // The listing holds count + 1 entries in a signed 32-bit count.
    if (count >= static_cast<uint32_t>(INT32_MAX)) return 0;
    if (file.Read(head + 4, 12) != 12 || std::any_of(head + 4, head + kHeadBytes, [](uint8_t b) { return b != 0; }))
        return 0;

    archdata header;
    header.offset = start;
    header.size = static_cast<uint32_t>(count * kEntryBytes + kHeadBytes);
    header.name = state.archiveName + ".bigh";
    header.description = "BIG file consist of " + std::to_string(count) + "files";
    if (listing.Add(std::move(header)) != 0) return 0;

    uint8_t table[kEntriesPerRead * kEntryBytes];
    for (uint32_t i = 0; i < count;) {
        const uint32_t batch = std::min(count - i, kEntriesPerRead);
        if (file.Read(table, batch * kEntryBytes) != batch * kEntryBytes) return 0;
        for (uint32_t k = 0; k < batch; ++k, ++i) {
            const uint32_t id = SwapBE32(LoadWord(table, k * kEntryBytes));
            const uint32_t size = SwapBE32(LoadWord(table, k * kEntryBytes + 4));
            const uint32_t offset = SwapBE32(LoadWord(table, k * kEntryBytes + 8));
            if (int64_t{offset} + size > fileSize) return 0;
            if (int64_t{start} + offset > UINT32_MAX) return 0;
            if (listing.Add(MemberEntry(i, count, id, size, start + offset)) != 0) return 0;
        }
    }

    // Room first, so that the listing reaches the state whole or not at all.
    if (!state.entries.Reserve(listing.Count())) return 0;
    state.current = 0;
    for (int32_t i = 0; i < listing.Count(); ++i) state.entries.Add(std::move(*listing.GetItem(i)));
    state.isArchive = 1;
    state.current = 0;
    return 1;
}

}  // namespace

int ParseBig(File& file, uint32_t start, int64_t fileSize, HackStr& state) {
    try {
        return ListInto(file, start, fileSize, state);
    } catch (const std::bad_alloc&) {
        // A name or description could not be had; nothing has reached the state yet.
        return 0;
    }
}

int OpenBig(std::string path) {
    File file = File::OpenRead(path);
    if (!file.IsOpen()) return 0;
    const int64_t fileSize = file.Size();
    hackstr.entries.Clear();
    hackstr.current = -1;
    hackstr.flags = 0;
    hackstr.isArchive = 0;
    hackstr.archiveName = ExtractFileName(path);
    if (ParseBig(file, 0, fileSize, hackstr) != 1) return 0;
    hackstr.flags |= 1;
    return 1;
}

void ResetBig() {
    for (int32_t i = 0; i < hackstr.entries.Count(); ++i) hackstr.entries.GetItem(i)->children.reset();
    hackstr.entries.Clear();
    hackstr.current = -1;
    hackstr.flags = 0;
    hackstr.archiveName.clear();
    hackstr.isArchive = 0;
}

std::string PadNumber(int32_t index, int32_t total) {
    std::string padded(std::to_string(total).size(), '0');
    const std::string digits = std::to_string(index);
    if (digits.size() > padded.size()) return digits;
    return padded.replace(padded.size() - digits.size(), digits.size(), digits);
}

std::string Hex8(uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int d = 0; d < 8; ++d) text[7 - d] = kDigits[(value >> (4 * d)) & 0xF];
    return text;
}

}  // namespace tarnwick
