#pragma once
// The chunks of a 3DO stream file in file order, with the fields every subscriber's chunk
// shares: type, size, stream time, channel and subtype.

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/file.h"

namespace tarnwick {

// Stream time runs at the audio clock: 44,100 / 184 ticks a second.
constexpr double kStreamTicksPerSecond = 44100.0 / 184.0;

struct StreamChunk {
    int64_t offset = 0;  // of the chunk's first byte in the file
    uint32_t type = 0;   // as MakeTag spells it
    uint32_t size = 0;   // the whole chunk, its header included
    uint32_t time = 0;   // fields below read as 0 where the chunk is too short to hold them
    uint32_t channel = 0;
    uint32_t subtype = 0;
};

// Bytes of the common header: type, size, time, channel, subtype.
constexpr uint32_t kChunkCommonBytes = 20;

class ChunkWalker {
public:
    ChunkWalker(File& file, int64_t fileSize, int64_t start = 0) : file_(file), fileSize_(fileSize), next_(start) {}

    // The next chunk, or nothing when the walk is over. A chunk whose size is below 8 or
    // reaches past the end of the file ends the walk early (see cutShort()).
    std::optional<StreamChunk> Next();

    // Where the walk stopped before the end of the file, and why; empty when it reached it.
    const std::optional<Error>& cutShort() const { return cutShort_; }

    // The chunk's bytes from `from` on (0: its header), refused over `limit` bytes.
    Result<std::vector<uint8_t>> ReadBody(const StreamChunk& chunk, uint32_t from, uint32_t limit) const;

private:
    File& file_;
    int64_t fileSize_;
    int64_t next_;
    std::optional<Error> cutShort_;
};

// Opens the stream file at `path` and runs `read(file, fileSize)` on it; an error, the
// reader's own included, names the file.
template <typename Read>
auto ReadStreamFile(const std::string& path, Read read) -> decltype(read(std::declval<File&>(), int64_t{})) {
    File file = File::OpenRead(path);
    const int64_t size = file.IsOpen() ? file.Size() : -1;
    if (!file.IsOpen()) return OpenReadError(errno).InFile(path);
    if (size < 0) return SystemError(ErrorCode::CannotOpen, errno).InFile(path);
    auto result = read(file, size);
    if (!result) return std::move(result).error().InFile(path);
    return result;
}

}  // namespace tarnwick
