#pragma once
// Loading hand-made CEL bytes and decoding them in one step.

#include <cstdint>
#include <vector>

#include "core/file_image.h"
#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"

namespace tarnwick::testing {

inline int LoadCelBytes(const std::vector<uint8_t>& bytes) {
    FileImage image;
    if (!MakeFileImage(bytes.data(), static_cast<int64_t>(bytes.size()), image)) return -1;
    return LoadCelImage(image);
}

// The loader chain's steps for a CEL: free, load, decode. -1 when the load refuses.
inline int DecodeCelBytes(const std::vector<uint8_t>& bytes) {
    FreeCel();
    if (LoadCelBytes(bytes) != 0) return -1;
    return DecodeCel();
}

}  // namespace tarnwick::testing
