#include "stream/film_header.h"

#include <algorithm>

#include "core/bytes.h"
#include "stream/chunk_walker.h"
#include "stream/film_layout.h"

namespace tarnwick {
namespace {

constexpr uint32_t kShdrTag = MakeTag("SHDR");
constexpr uint32_t kCtrlTag = MakeTag("CTRL");
constexpr uint32_t kFillTag = MakeTag("FILL");
constexpr uint32_t kCvidCodec = MakeTag("cvid");
constexpr uint32_t kRawCodec = MakeTag("raw ");

// The header is read from the first bytes of its chunk.
constexpr std::size_t kHeaderBytes = 256;

Error Refuse(ErrorCode code, std::string cause, int64_t offset = -1) {
    return MakeError(code, std::move(cause)).AtOffset(offset);
}

// Up to `count` bytes at `offset`; those past the end of the source read as 0.
Status ReadZeroFilled(ByteSource& source, int64_t offset, uint8_t* out, std::size_t count) {
    std::fill_n(out, count, 0);
    Result<std::size_t> got = source.ReadAt(offset, out, count);
    if (!got) return std::move(got).error();
    return {};
}

// The first film chunk from `start` on; the walk takes every size field as a size.
Result<int64_t> SearchFilmChunk(ByteSource& source, int64_t start, std::optional<Error>& cutShort) {
    ChunkWalker walk(source, start, ChunkWalker::Realign::Never);
    int64_t last = start;
    while (const std::optional<StreamChunk> chunk = walk.Next()) {
        last = chunk->offset;
        if (IsFilmChunk(chunk->type)) return chunk->offset;
    }
    if (walk.end() == WalkEnd::BadSize && !cutShort) cutShort = walk.cutShort();
    // A stream whose file ends inside a chunk, the leading one included, was cut before any
    // frame: a known kind, refused.
    if (walk.end() == WalkEnd::PastTheEnd || start > source.Size())
        return Refuse(ErrorCode::BadData, "the stream is cut short before its first frame", last);
    return Refuse(ErrorCode::NotThisKind, "no film chunk", last);
}

}  // namespace

std::string FilmFacts::CodecName() const { return std::string(reinterpret_cast<const char*>(&codec), sizeof codec); }

Result<FoundFilmHeader> FindFilmHeader(ByteSource& source, std::optional<Error>& cutShort) {
    uint8_t header[kHeaderBytes];
    if (Status read = ReadZeroFilled(source, 0, header, sizeof header); !read) return std::move(read).error();
    const Error notStream = Refuse(ErrorCode::NotThisKind, "not a stream file");
    if (source.Size() < 4) return notStream;
    const uint32_t tag = LoadWord(header, 0);
    FoundFilmHeader found;
    int shift = 0;  // bytes the fields stand earlier than in a film chunk
    if (IsFilmChunk(tag)) {
        found.offset = found.walkFrom = 0;
    } else if (tag == kFhdrTag) {
        // A bare header: its own "FHDR" stands where a film chunk's subtype would.
        const int32_t size = ReadBE32(header + kBareHeaderNextChunkAt + 4);
        found.walkFrom = int64_t{size} + kBareHeaderNextChunkAt;
        if (size <= 0 || found.walkFrom >= source.Size())
            return Refuse(ErrorCode::NotFound, "no film chunk after the header", kBareHeaderNextChunkAt);
        shift = kBareHeaderShift;
        found.bare = true;
    } else if (tag == kCtrlTag || tag == kFillTag || tag == kShdrTag) {
        // The search starts after the leading chunk; a size of zero, below zero or reaching
        // the end finds nothing.
        const int32_t size = source.Size() >= 8 ? ReadBE32(header + 4) : 0;
        Result<int64_t> film = SearchFilmChunk(source, size, cutShort);
        if (!film) return std::move(film).error();
        found.offset = found.walkFrom = *film;
        if (Status read = ReadZeroFilled(source, found.offset, header, sizeof header); !read)
            return std::move(read).error();
    } else {
        return notStream;
    }
    const auto field = [&](std::size_t at) { return header + at - shift; };
    if (LoadWord(field(kFilmSubtypeAt), 0) != kFhdrTag)
        return Refuse(ErrorCode::BadData, "the film chunk is not a film header", found.offset);
    FilmFacts& facts = found.facts;
    facts.codec = LoadWord(field(kFilmCodecAt), 0);
    if (facts.codec != kCvidCodec && facts.codec != kRawCodec)
        return Refuse(ErrorCode::Unsupported, "the codec is neither cvid nor raw", found.offset);
    facts.height = ReadBE32(field(kFilmHeightAt));
    facts.width = ReadBE32(field(kFilmWidthAt));
    facts.frameCount = ReadBE32(field(kFilmFrameCountAt));
    return found;
}

}  // namespace tarnwick
