#pragma once
// Cinepak ("cvid") frame decoder: one context per open stream, codebooks kept from
// frame to frame.

#include <cstdint>

namespace tarnwick {

struct cvidcodebook;
struct cvidinfo;

// A zero-filled context; nullptr when it cannot be allocated.
cvidinfo* CvidCreate();
void CvidFree(cvidinfo* context);

// Decodes the `length` bytes at `data` into `pixels` (width x height words, 0x00RRGGBB).
// 0 decoded; 2 too many strips; 3, 4 a codebook could not be allocated; 5 the data ends
// before what it announces (or a chunk of size zero); 8 a strip's coordinates are wrong.
int CvidDecodeFrame(cvidinfo* context, const uint8_t* data, int32_t length, uint32_t* pixels,
                    int32_t width, int32_t height);

}  // namespace tarnwick
