#pragma once
// The writing side of the CD codecs (chd_cd_codec.h): a hunk compressed with each of cdlz,
// cdzl and cdfl as chdman sets them up, the smallest kept, as chdman chooses; only a hunk
// of nothing but data sectors skips cdfl, which all but never wins there.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "disc/chd_cd_codec.h"

namespace tarnwick {

// The codecs a written CHD names, in the header's slot order.
constexpr ChdCdCodec kChdWriteCodecs[] = {ChdCdCodec::Lzma, ChdCdCodec::Zlib, ChdCdCodec::Flac};

struct ChdCompressedHunk {
    std::optional<uint8_t> slot;  // in kChdWriteCodecs; none where the hunk is best stored as it is
    std::vector<uint8_t> bytes;   // what the file holds: the codec's form, or the hunk itself
};

// Compressors kept from hunk to hunk, so that each hunk reuses their memory; one a thread.
class ChdCdEncoder {
public:
    ChdCdEncoder();
    ~ChdCdEncoder();
    ChdCdEncoder(const ChdCdEncoder&) = delete;
    ChdCdEncoder& operator=(const ChdCdEncoder&) = delete;

    // The `hunkBytes` bytes at `hunk` (whole frames, CD audio samples big-endian) in the
    // smallest form shorter than the hunk. A codec that cannot make it shorter is passed over.
    void Compress(const uint8_t* hunk, uint32_t hunkBytes, ChdCompressedHunk& out);

private:
    struct Codecs;
    std::unique_ptr<Codecs> codecs_;
};

}  // namespace tarnwick
