#pragma once
// Cinepak ("cvid") frame decoder: one context per open stream, codebooks kept from
// frame to frame.

#include <cstdint>
#include <memory>

namespace tarnwick {

// Entries per codebook; block chunks address only the first 256.
constexpr int kCvidCodebookEntries = 360;
// Strip indices run 0..kCvidMaxStrips - 1; a frame with more strips is refused.
constexpr uint32_t kCvidMaxStrips = 9600;

// One codebook entry: four pixels of a 2x2 square (top-left, top-right, bottom-left,
// bottom-right) and their output words 0x00RRGGBB, converted when the entry is loaded.
struct cvidcodebook {
    uint8_t y[4];
    int8_t u;
    int8_t v;
    uint32_t rgb[4];
};

struct CvidCodebookFree {
    void operator()(cvidcodebook* books) const;
};
using CvidCodebookStorage = std::unique_ptr<cvidcodebook[], CvidCodebookFree>;

// The decoder context: each strip index's V4 and V1 codebook (kCvidCodebookEntries
// entries each), allocated zero-filled when a frame first has that strip and kept for the
// stream.
struct cvidinfo {
    cvidcodebook* v4Codebooks[kCvidMaxStrips] = {};
    cvidcodebook* v1Codebooks[kCvidMaxStrips] = {};
    uint32_t stripCount = 0;  // strips whose codebooks exist; never decreases

    // The codebooks of the strips one frame adds share one block, held at the index of the
    // first of them: a frame may announce thousands of strips its data never reaches, and
    // a large zero-filled block costs no memory until it is used.
    CvidCodebookStorage v4Storage[kCvidMaxStrips];
    CvidCodebookStorage v1Storage[kCvidMaxStrips];
};

// A zero-filled context; nullptr when it cannot be allocated.
cvidinfo* CvidCreate();
void CvidFree(cvidinfo* context);

// Decodes the `length` bytes at `data` into `pixels` (width x height words, 0x00RRGGBB).
// 0 decoded; 2 too many strips; 3, 4 a codebook could not be allocated; 5 the data ends
// before what it announces (or a chunk of size zero); 8 a strip's coordinates are wrong.
int CvidDecodeFrame(cvidinfo* context, const uint8_t* data, int32_t length, uint32_t* pixels,
                    int32_t width, int32_t height);

}  // namespace tarnwick
