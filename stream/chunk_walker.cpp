#include "stream/chunk_walker.h"

#include <cerrno>
#include <algorithm>
#include <string>

#include "core/bytes.h"

namespace tarnwick {

std::optional<StreamChunk> ChunkWalker::Next() {
    if (cutShort_ || next_ > fileSize_ - 8) return std::nullopt;
    uint8_t header[kChunkCommonBytes] = {};
    const int64_t available = std::min<int64_t>(kChunkCommonBytes, fileSize_ - next_);
    if (file_.ReadAt(next_, header, static_cast<std::size_t>(available)) != available) {
        cutShort_ = SystemError(ErrorCode::CannotOpen, errno).AtOffset(next_);
        return std::nullopt;
    }
    StreamChunk chunk;
    chunk.offset = next_;
    chunk.type = LoadWord(header, 0);
    chunk.size = static_cast<uint32_t>(ReadBE32(header + 4));
    if (chunk.size < 8 || chunk.size > fileSize_ - next_) {
        cutShort_ = MakeError(ErrorCode::BadData, chunk.size < 8 ? "a chunk of size " + std::to_string(chunk.size) +
                                                                     " cuts the stream short"
                                                               : "a chunk reaches past the end of the file")
                        .AtOffset(next_);
        return std::nullopt;
    }
    // Fields the chunk is too short to hold stay 0 instead of reading the next chunk.
    if (chunk.size >= 12) chunk.time = static_cast<uint32_t>(ReadBE32(header + 8));
    if (chunk.size >= 16) chunk.channel = static_cast<uint32_t>(ReadBE32(header + 12));
    if (chunk.size >= 20) chunk.subtype = LoadWord(header, 16);
    next_ += chunk.size;
    return chunk;
}

Result<std::vector<uint8_t>> ChunkWalker::ReadBody(const StreamChunk& chunk, uint32_t from, uint32_t limit) const {
    if (from > chunk.size) return MakeError(ErrorCode::BadData, "the chunk is too short").AtOffset(chunk.offset);
    const uint32_t count = chunk.size - from;
    if (count > limit) return MakeError(ErrorCode::TooLarge, "the chunk is too large").AtOffset(chunk.offset);
    std::vector<uint8_t> body(count);
    if (file_.ReadAt(chunk.offset + from, body.data(), count) != count)
        return SystemError(ErrorCode::CannotOpen, errno).AtOffset(chunk.offset);
    return body;
}

}  // namespace tarnwick
