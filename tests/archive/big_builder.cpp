/*
 * Builds BIG archives in memory, writing the big-endian fields byte by byte so the result does not
 * depend on the host. BigArchive works out the rows and BigHeader lays them out, so a test that
 * needs odd rows can call BigHeader itself.
 */
#include "archive/big_builder.h"

namespace tarnwick::testing {

void PutBE32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

std::vector<uint8_t> BigHeader(const std::vector<BigEntry>& entries) {
    // Sized in one step: GCC 12 at -O3 warns wrongly (-Wstringop-overread) when the vector grows.
    std::vector<uint8_t> out(16 + 12 * entries.size(), 0);
    const auto put = [&](std::size_t at, uint32_t value) {
        for (int k = 0; k < 4; ++k) out[at + k] = static_cast<uint8_t>(value >> (24 - 8 * k));
    };
    put(0, static_cast<uint32_t>(entries.size()));
    for (std::size_t k = 0; k < entries.size(); ++k) {
        put(16 + 12 * k, entries[k].id);
        put(20 + 12 * k, entries[k].size);
        put(24 + 12 * k, entries[k].offset);
    }
    return out;
}

std::vector<uint8_t> BigArchive(const std::vector<std::vector<uint8_t>>& members) {
    std::vector<BigEntry> entries;
    // The first member starts right behind the table: members of 10 and 20 bytes get offsets 40
    // and 50.
    uint32_t offset = static_cast<uint32_t>(16 + 12 * members.size());
    for (std::size_t k = 0; k < members.size(); ++k) {
        const auto size = static_cast<uint32_t>(members[k].size());
        entries.push_back({static_cast<uint32_t>(0x100 + k), size, offset});
        offset += size;
    }
    std::vector<uint8_t> out = BigHeader(entries);
    for (const auto& m : members) out.insert(out.end(), m.begin(), m.end());
    return out;
}

std::vector<uint8_t> Pattern(std::size_t size, uint8_t seed) {
    std::vector<uint8_t> out(size);
    // i * 7 alone repeats every 256 positions; i >> 8 shifts each block by one, so position 256
    // gives seed + 1.
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return out;
}

}  // namespace tarnwick::testing
