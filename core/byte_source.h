#pragma once
// Where a reader's bytes come from: a file on disk, or a file inside a disc image. A source is
// opened once and read at offsets, so every reader of one load sees the same bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/error.h"

namespace tarnwick {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Size in bytes, as it was when the source was opened.
    virtual int64_t Size() const = 0;
    // Reads up to `count` bytes at `offset`: fewer only where the source ends.
    virtual Result<std::size_t> ReadAt(int64_t offset, void* buffer, std::size_t count) = 0;
    // The name messages give the source: a path, or IMAGE:/path for a file inside an image.
    virtual const std::string& Name() const = 0;
};

// The regular file at `path`, opened once for reading.
Result<std::shared_ptr<ByteSource>> OpenFileSource(const std::string& path);

}  // namespace tarnwick
