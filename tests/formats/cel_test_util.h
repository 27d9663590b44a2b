#pragma once
// Reading hand-made CEL bytes, and decoding them in one step.

#include <cstdint>
#include <string>
#include <vector>

#include "core/file_image.h"
#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"

namespace tarnwick::testing {

inline Result<CelFile> LoadCelBytes(const std::vector<uint8_t>& bytes) {
    Result<FileImage> image = MakeFileImage(bytes.data(), static_cast<int64_t>(bytes.size()));
    if (!image) return std::move(image).error();
    return ReadCel(*image);
}

// "read", else the refusal's cause.
inline std::string LoadCelOutcome(const std::vector<uint8_t>& bytes) {
    const Result<CelFile> cel = LoadCelBytes(bytes);
    return cel ? "read" : cel.error().cause;
}

// The loader chain's steps for a CEL: read, then decode.
inline Result<Picture> DecodeCelBytes(const std::vector<uint8_t>& bytes) {
    Result<CelFile> cel = LoadCelBytes(bytes);
    if (!cel) return std::move(cel).error();
    return DecodeCel(*cel);
}

}  // namespace tarnwick::testing
