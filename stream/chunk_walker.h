#pragma once
// The chunks of a 3DO stream in file order, with the fields every subscriber's chunk
// shares: type, size, stream time, channel and subtype. Every reader of a stream (film,
// film index, sound, streamed animations, slide shows) walks it here, so all of them get
// past the same damage and stop at the same place.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/byte_source.h"
#include "core/error.h"
#include "stream/stream_clock.h"

namespace tarnwick {

// Bytes of the common header: type, size, time, channel, subtype.
constexpr uint32_t kChunkCommonBytes = 20;
// Bytes at a chunk's start that the walk reads with its header, so that a reader needing
// only a few fields after it (a join piece's) reads nothing more.
constexpr uint32_t kChunkHeadBytes = 40;

struct StreamChunk {
    int64_t offset = 0;  // of the chunk's first byte in the source
    uint32_t type = 0;   // as MakeTag spells it
    uint32_t size = 0;   // as stored: the whole chunk, its header included
    uint32_t held = 0;   // bytes of it the source holds: size, or fewer at the source's end
    uint32_t time = 0;   // fields below read as 0 where the chunk is too short to hold them
    uint32_t channel = 0;
    uint32_t subtype = 0;
    // The chunk's first bytes, as many of kChunkHeadBytes as it holds; 0 after them.
    std::array<uint8_t, kChunkHeadBytes> head{};

    // Only a film frame is read from the part of a chunk the source holds; the other
    // readers pass over a chunk cut off by the end of the source.
    bool Whole() const { return held == size; }
};

// How a walk ended.
enum class WalkEnd {
    Running,
    SourceEnd,    // the last chunk ended at the end of the source, or no whole header was left
    BadSize,      // a size of 0 or one that points backwards
    PastTheEnd,   // a chunk reaching past the end of the source (it was still given)
    ReadFailed,
};

class ChunkWalker {
public:
    // Whether a size field holding "FILM" (behind a tag other than a film chunk's or a
    // stream header's) is taken as a chunk header four bytes out of place: the walk moves
    // on four bytes, where that "FILM" is a tag. Only the film's search for its header, and
    // its search after wrapping, take the bytes as a size.
    enum class Realign { OnFilmTag, Never };

    explicit ChunkWalker(ByteSource& source, int64_t start = 0, Realign realign = Realign::OnFilmTag)
        : source_(source), next_(start), realign_(realign) {}

    // A walk that starts after the chunk at `offset`, whatever its tag.
    static ChunkWalker After(ByteSource& source, int64_t offset);

    // The next chunk whose header lies wholly in the source, or nothing when the walk is
    // over. Any size of 1 or more moves the walk on; a chunk reaching past the end is given,
    // and ends the walk.
    std::optional<StreamChunk> Next();

    WalkEnd end() const { return end_; }
    // Why the walk ended before the end of the source, with the offset of the chunk.
    const std::optional<Error>& cutShort() const { return cutShort_; }

    // The chunk's bytes from `from` on (0: its header) that the source holds; refused when
    // the chunk as stored has over `limit` bytes there, or fewer than `from` bytes.
    Result<std::vector<uint8_t>> ReadBody(const StreamChunk& chunk, uint32_t from, uint32_t limit) const;

private:
    void Stop(WalkEnd end, Error why);

    ByteSource& source_;
    int64_t next_;
    Realign realign_;
    WalkEnd end_ = WalkEnd::Running;
    std::optional<Error> cutShort_;
};

// Opens the file at `path` and runs `read(source)` on it: the path-taking form of a
// stream reader. An error, the reader's own included, names the file.
template <typename Read>
auto ReadStreamFile(const std::string& path, Read read) -> decltype(read(std::declval<ByteSource&>())) {
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    if (!source) return std::move(source).error();
    auto result = read(**source);
    if (!result) return std::move(result).error().InFile(path);
    return result;
}

}  // namespace tarnwick
