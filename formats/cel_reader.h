#pragma once
// 3DO CEL files: the control block, the palette and a copy of the pixel data.

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/file_image.h"

namespace tarnwick {

// Indices into CelFile::ccb, in the order of the console's control block.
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

// Bits per pixel by depth code (PRE0 & 7); -1 marks a depth that is not decoded.
constexpr int32_t kBitsPerPixelByDepth[8] = {-1, 1, 2, 4, 6, 8, 16, -1};

// One CEL file as read: nothing of it depends on a file read before.
struct CelFile {
    uint32_t ccb[15] = {};
    uint16_t plut[32] = {};  // 3DO colours; all zero when the file has no palette
    int32_t width = 0;
    int32_t height = 0;
    // The pixel data after the preamble, file byte order, whole words only.
    std::vector<uint8_t> pdat;

    uint32_t DepthCode() const { return ccb[kCcbPre0] & kPre0DepthMask; }
    int32_t BitsPerPixel() const { return kBitsPerPixelByDepth[DepthCode()]; }  // -1: not decoded
    bool Packed() const { return ccb[kCcbFlags] & kCcbPackedFlag; }
    bool Uncoded() const { return ccb[kCcbPre0] & kPre0UncodedFlag; }
};

// Refused as NotThisKind when "CCB " is not at the start; BadData for no "PDAT" or a
// picture or data out of bounds (empty or negative sides, a control block or pixel data
// past the end of the file, a pixel-data chunk too small for its own header and preamble);
// TooLarge over the pixel limit; OutOfMemory when the copy cannot be had. The file's read
// refuses as ReadFileImage.
Result<CelFile> ReadCel(const FileImage& image);
Result<CelFile> ReadCelFile(const std::string& path);

}  // namespace tarnwick
