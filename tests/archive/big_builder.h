#pragma once
// Hand-made BIG archives for the archive tests.

#include <cstdint>
#include <vector>

namespace tarnwick::testing {

struct BigEntry {
    uint32_t id;
    uint32_t size;
    uint32_t offset;
};

void PutBE32(std::vector<uint8_t>& out, uint32_t value);

// Count, zero field and table for `entries`; nothing behind it.
std::vector<uint8_t> BigHeader(const std::vector<BigEntry>& entries);

// An archive whose members follow the table one after another, member k with ID 0x100 + k.
std::vector<uint8_t> BigArchive(const std::vector<std::vector<uint8_t>>& members);

// `size` bytes that differ from one position to the next and from one seed to another.
std::vector<uint8_t> Pattern(std::size_t size, uint8_t seed);

}  // namespace tarnwick::testing
