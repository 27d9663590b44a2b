/*
 * Steps through a source header by header: a step reads at most 40 bytes at the current position,
 * fills a chunk from them and moves on by the stored size, so a long body costs nothing to pass.
 * Once the walk's end is set, further calls return nothing. Bodies are fetched by the chunk's own
 * offset, which leaves the position alone, so one can be read at any time between steps. The
 * source is held by reference and must outlive the walker.
 */
#include "stream/chunk_walker.h"

#include <algorithm>

#include "core/bytes.h"
#include "stream/film_layout.h"

namespace tarnwick {
namespace {

// "FILM" read as a little-endian number: in a source this long or longer, a size field
// holding those bytes may be a real size, and is not taken as a chunk out of place.
constexpr int64_t kMisalignedFilmLimit = 1296845126;
constexpr uint32_t kStreamHeaderTag = MakeTag("SHDR");

}  // namespace

ChunkWalker ChunkWalker::After(ByteSource& source, int64_t offset) {
    // Realigning stays off for the first step, so the chunk at the offset is passed by its stored
    // size even where that field spells "FILM". If that step ends the walk, the returned walker
    // gives nothing.
    ChunkWalker walker(source, offset, Realign::Never);
    walker.Next();
    walker.realign_ = Realign::OnFilmTag;
    return walker;
}

void ChunkWalker::Stop(WalkEnd end, Error why) {
    end_ = end;
    cutShort_ = std::move(why);
}

std::optional<StreamChunk> ChunkWalker::Next() {
    const int64_t sourceSize = source_.Size();
    while (end_ == WalkEnd::Running) {
        // Type and size take 8 bytes: in a source of 100, a header at 92 is read and one at 93 is
        // not. Ending here sets no error.
        if (next_ < 0 || next_ > sourceSize - 8) {
            end_ = WalkEnd::SourceEnd;
            break;
        }
        // Near the end fewer than 40 bytes remain; the zeros stand in for the fields not read.
        uint8_t header[kChunkHeadBytes] = {};
        const auto available = static_cast<std::size_t>(std::min<int64_t>(kChunkHeadBytes, sourceSize - next_));
        Result<std::size_t> got = source_.ReadAt(next_, header, available);
        if (!got || *got != available) {
            Stop(WalkEnd::ReadFailed, got ? MakeError(ErrorCode::CannotOpen, "the stream ends early").AtOffset(next_)
                                          : std::move(got).error().AtOffset(next_));
            break;
        }
        // A film chunk or a stream header counts where it stands, whatever its size says.
        const uint32_t tag = LoadWord(header, 0);
        if (realign_ == Realign::OnFilmTag && LoadWord(header, 4) == kFilmTag && sourceSize < kMisalignedFilmLimit &&
            !IsFilmChunk(tag) && tag != kStreamHeaderTag) {
            next_ += 4;
            continue;
        }
        StreamChunk chunk;
        chunk.offset = next_;
        chunk.type = tag;
        chunk.size = static_cast<uint32_t>(ReadBE32(header + 4));
        // The size is unsigned here, so a stored -1 holds the rest of the source, as any oversized
        // chunk does.
        chunk.held = static_cast<uint32_t>(std::min<int64_t>(chunk.size, sourceSize - next_));
        // Fields the chunk is too short to hold stay 0 instead of reading the next chunk.
        if (chunk.size >= 12) chunk.time = static_cast<uint32_t>(ReadBE32(header + 8));
        if (chunk.size >= 16) chunk.channel = static_cast<uint32_t>(ReadBE32(header + 12));
        if (chunk.size >= 20) chunk.subtype = LoadWord(header, 16);
        std::copy_n(header, std::min<std::size_t>(chunk.held, kChunkHeadBytes), chunk.head.begin());
        // Sizes 1 to 7 pass, and the next header then overlaps this one.
        if (static_cast<int32_t>(chunk.size) <= 0) {
            Stop(WalkEnd::BadSize, MakeError(ErrorCode::BadData, "a chunk of size " +
                                                                     std::to_string(static_cast<int32_t>(chunk.size)) +
                                                                     " cuts the stream short")
                                       .AtOffset(next_));
        } else if (chunk.size > sourceSize - next_) {
            Stop(WalkEnd::PastTheEnd, MakeError(ErrorCode::BadData, "a chunk reaches past the end of the file").AtOffset(next_));
        } else {
            next_ += chunk.size;
        }
        // A chunk that stopped the walk is still given, once.
        return chunk;
    }
    return std::nullopt;
}

Result<std::vector<uint8_t>> ChunkWalker::ReadBody(const StreamChunk& chunk, uint32_t from, uint32_t limit) const {
    // Must come first: held never exceeds size in a walked chunk, so the subtraction below cannot
    // wrap.
    if (from > chunk.held) return MakeError(ErrorCode::BadData, "the chunk is too short").AtOffset(chunk.offset);
    // Tests the stored size, not the held bytes: size 1000, held 60, from 20 and limit 500 is
    // refused, though only 40 bytes would be read.
    if (chunk.size - from > limit) return MakeError(ErrorCode::TooLarge, "the chunk is too large").AtOffset(chunk.offset);
    std::vector<uint8_t> body(chunk.held - from);
    Result<std::size_t> got = source_.ReadAt(chunk.offset + from, body.data(), body.size());
    if (!got) return std::move(got).error().AtOffset(chunk.offset);
    if (*got != body.size()) return MakeError(ErrorCode::CannotOpen, "the stream ends early").AtOffset(chunk.offset);
    return body;
}

}  // namespace tarnwick
