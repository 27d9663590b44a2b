#pragma once
// The hunk map of a CHD version 5 file: where each hunk's bytes lie and how they are kept.
// A compressed CHD codes its map: a 16-byte header, a Huffman-coded list of hunk kinds
// (run-length coded), then each hunk's length, CRC or copied hunk in a few bits, with a
// CRC of the whole decoded map. An uncompressed CHD keeps one 32-bit word per hunk.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/error.h"

namespace tarnwick {

enum class ChdHunkStore : uint8_t {
    Codec,  // compressed by one of the header's codecs
    Plain,  // the hunk's bytes as they are
    Zeros,  // no bytes in the file: an uncompressed CHD's hunk never written
};

struct ChdHunk {
    uint64_t offset = 0;  // in the file
    uint32_t length = 0;  // bytes in the file
    uint32_t source = 0;  // the hunk whose bytes these are: itself, or the earlier one it copies
    uint16_t crc = 0;     // of the decompressed hunk, where `checked`
    uint8_t codec = 0;    // the header's codec slot, 0 to 3, for ChdHunkStore::Codec
    ChdHunkStore store = ChdHunkStore::Zeros;
    bool checked = false;
};

struct ChdMapShape {
    uint32_t hunkCount = 0;
    uint32_t hunkBytes = 0;
    uint64_t fileSize = 0;
    uint8_t codecSlots = 0;  // bit k set where the header names a codec in slot k
};

constexpr std::size_t kChdMapHeaderBytes = 16;

// The big-endian number in the `bytes` bytes at `p`: CHD fields run from 1 to 8 bytes.
inline uint64_t ReadChdNumber(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

// The coded map's length after its header, from the header's first bytes.
uint32_t ChdMapCodedBytes(const uint8_t* header);

// Decodes a compressed map: `size` bytes from its header on. Every hunk is checked to lie
// inside the file and copies are resolved to the hunk they copy; a map that refers to a
// parent CHD is refused.
Result<std::vector<ChdHunk>> DecodeChdMap(const uint8_t* bytes, std::size_t size, const ChdMapShape& shape);

// Codes the map of a compressed CHD whose hunks were written in order from `firstOffset`:
// each hunk kept by a codec or as it is, or a copy of an earlier hunk (`source` below its
// own index). The bytes from the map's header on.
std::vector<uint8_t> EncodeChdMap(const std::vector<ChdHunk>& hunks);

// The map of an uncompressed CHD: `shape.hunkCount` big-endian words at `bytes`, each the
// hunk's offset in hunk lengths, 0 for a hunk of zeros.
Result<std::vector<ChdHunk>> DecodeRawChdMap(const uint8_t* bytes, const ChdMapShape& shape);

}  // namespace tarnwick
