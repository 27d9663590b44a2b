#pragma once
// 3DO CEL files: the control block, the palette and a copy of the pixel data.

#include <cstdint>
#include <memory>
#include <string>

#include "core/file_image.h"

namespace tarnwick {

// Indices into CelInfo::ccb, in the order of the console's control block.
constexpr int kCcbFlags = 0;
constexpr int kCcbPre0 = 13;
constexpr int kCcbPre1 = 14;

constexpr uint32_t kCcbPackedFlag = 0x00000200;       // rows are run-length packets
constexpr uint32_t kCcbPreambleInCcbFlag = 0x00400000;  // PRE0/PRE1 are the block's own words
constexpr uint32_t kPre0DepthMask = 0x7;
constexpr uint32_t kPre0UncodedFlag = 0x10;
// Unpacked 16-bit pixels in the frame buffer's layout: two rows share every word.
constexpr uint32_t kPre1LeftRightFlag = 0x00000800;

constexpr int64_t kCelPixelLimit = 1'000'000;

struct CelInfo {
    uint32_t ccb[15] = {};
    uint16_t plut[32] = {};      // 3DO colours; kept from the previous load when a file has none
    std::unique_ptr<uint8_t[]> pdat;  // pixel data after the preamble, file byte order
    int32_t pdatsize = 0;        // bytes of pdat holding pixel data (whole words)
};

extern CelInfo celinfo;

// Reads a CEL into celinfo and picdata's width and height; pixels are left alone.
// 0 loaded; 1 cannot be opened; 2 over the file size limit; 3 not "CCB " at the start;
// 4 no "PDAT"; 5 the picture or its data is out of bounds (size, empty or negative
// sides, a control block or pixel data past the end of the file, a pixel-data chunk
// too small for its own header and preamble) or the copy cannot be allocated.
int LoadCel(const std::string& path);

// The same over a file image already in memory.
int LoadCelImage(const FileImage& image);

}  // namespace tarnwick
