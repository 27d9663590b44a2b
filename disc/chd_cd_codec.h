#pragma once
// The CD codecs of CHD version 5. A hunk holds whole CD frames, each 2352 sector bytes and
// 96 subcode bytes; a codec keeps the sector parts of all frames together and the subcode
// parts after them, each compressed on its own:
//   cdlz  LZMA sector parts, deflate subcode;     cdzl  deflate for both;
//   cdzs  zstd for both;                          cdfl  FLAC sector parts (CD audio), deflate subcode.
// cdlz, cdzl and cdzs start with a bitmap of the frames whose sync and parity were left out,
// then the sector parts' compressed length (2 bytes, 3 for hunks of 64 KiB or more).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/error.h"

namespace tarnwick {

constexpr uint32_t kCdFrameBytes = 2448;
constexpr uint32_t kCdSubcodeBytes = 96;
constexpr uint32_t kCdSectorPartBytes = kCdFrameBytes - kCdSubcodeBytes;

enum class ChdCdCodec { Lzma, Zlib, Flac, Zstd };

// A four-character tag as the CHD header holds it, big-endian.
constexpr uint32_t ChdTag(const char (&text)[5]) {
    return uint32_t{static_cast<uint8_t>(text[0])} << 24 | uint32_t{static_cast<uint8_t>(text[1])} << 16 |
           uint32_t{static_cast<uint8_t>(text[2])} << 8 | uint32_t{static_cast<uint8_t>(text[3])};
}

// The bytes ahead of the sector parts in cdlz, cdzl and cdzs: the left-out bitmap, then
// the sector parts' compressed length.
constexpr uint32_t ChdCdBitmapBytes(uint32_t frames) { return (frames + 7) / 8; }
constexpr uint32_t ChdCdLengthBytes(uint32_t hunkBytes) { return hunkBytes < 65536 ? 2 : 3; }

// cdfl's FLAC block, in samples: a quarter of the sector parts' bytes, halved down to one
// sector's worth. Its frames are 44.1 kHz, 2 channels, 16 bits, samples big-endian in the hunk.
constexpr uint32_t ChdCdFlacBlockSize(uint32_t sectorPartBytes) {
    uint32_t block = sectorPartBytes / 4;
    while (block > kCdSectorPartBytes) block /= 2;
    return block;
}

// The codec a CHD header's four-character tag names, or nothing for any other tag.
std::optional<ChdCdCodec> ChdCdCodecFromTag(uint32_t tag);
// The tag as its four characters, escaped where they are not printable.
std::string ChdTagText(uint32_t tag);

// Decompressors kept from hunk to hunk, so that each hunk reuses their memory.
class ChdCdDecoder {
public:
    ChdCdDecoder();
    ~ChdCdDecoder();
    ChdCdDecoder(const ChdCdDecoder&) = delete;
    ChdCdDecoder& operator=(const ChdCdDecoder&) = delete;

    // Decompresses the `size` bytes at `data` into `outBytes` bytes (whole frames) at `out`,
    // as the CHD holds them: CD audio samples big-endian. The hunk's CRC is the caller's.
    Status Decompress(ChdCdCodec codec, const uint8_t* data, uint32_t size, uint8_t* out, uint32_t outBytes);

private:
    struct Codecs;
    std::unique_ptr<Codecs> codecs_;
};

}  // namespace tarnwick
