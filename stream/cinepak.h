#pragma once
// Cinepak ("cvid") frame decoder: one decoder per open stream, codebooks kept from frame
// to frame.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/error.h"

namespace tarnwick {

// Entries per codebook; block chunks address only the first 256.
constexpr int kCvidCodebookEntries = 360;
// Strip indices run 0..kCvidMaxStrips - 1; a frame with more strips is refused.
constexpr uint32_t kCvidMaxStrips = 9600;

// One codebook entry: four pixels of a 2x2 square (top-left, top-right, bottom-left,
// bottom-right) and their output words 0x00RRGGBB, converted when the entry is loaded.
struct CodebookEntry {
    uint8_t y[4];
    int8_t u;
    int8_t v;
    uint32_t rgb[4];
};

struct CinepakBooks;

class CinepakDecoder {
public:
    CinepakDecoder();
    ~CinepakDecoder();
    CinepakDecoder(CinepakDecoder&&) noexcept;
    CinepakDecoder& operator=(CinepakDecoder&&) noexcept;

    // Decodes the `length` bytes at `data` into `pixels` (width x height words, 0x00RRGGBB);
    // pixels no block touches keep their value. Each layer is read only within its parent:
    // a chunk within its strip, a strip within the frame, the frame within `length`.
    // Refused as TooLarge for too many strips; OutOfMemory when a codebook cannot be had;
    // BadData when the data ends before what it announces (or a chunk of size zero) or a
    // strip's coordinates are wrong. Blocks drawn before a failure stay.
    Status DecodeFrame(const uint8_t* data, std::size_t length, uint32_t* pixels, int32_t width, int32_t height);

    // Strips whose codebooks exist; never decreases.
    uint32_t stripCount() const;
    // Whether the last DecodeFrame drew any block.
    bool drewBlocks() const { return drewBlocks_; }
    // The codebooks of a strip below stripCount().
    const CodebookEntry* v4Codebook(uint32_t strip) const;
    const CodebookEntry* v1Codebook(uint32_t strip) const;

private:
    std::unique_ptr<CinepakBooks> books_;
    bool drewBlocks_ = false;
};

}  // namespace tarnwick
