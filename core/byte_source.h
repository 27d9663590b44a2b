#pragma once
// Where a reader's bytes come from: a file on disk, or a file inside a disc image. A source is
// opened once and read at offsets, so every reader of one load sees the same bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/error.h"

namespace tarnwick {

// Bytes that lie whole and in order in an open file: the descriptor, and the offset of the
// first byte.
struct FileSpan {
    int fd = -1;
    int64_t offset = 0;
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Size in bytes, as it was when the source was opened.
    virtual int64_t Size() const = 0;
    // Reads up to `count` bytes at `offset`: fewer only where the source ends.
    virtual Result<std::size_t> ReadAt(int64_t offset, void* buffer, std::size_t count) = 0;
    // The name messages give the source: a path, or IMAGE:/path for a file inside an image.
    virtual const std::string& Name() const = 0;
    // Where the source's bytes lie in one open file, so that a copy can be made in the
    // kernel; none when they are decoded or gathered from several places. The span may
    // run past the file's end when the file was cut short; ReadAt then refuses those bytes.
    virtual std::optional<FileSpan> Span() const { return std::nullopt; }
};

// The regular file at `path`, opened once for reading.
Result<std::shared_ptr<ByteSource>> OpenFileSource(const std::string& path);

}  // namespace tarnwick
