#include "stream/join.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "core/bytes.h"
#include "stream/chunk_walker.h"

namespace tarnwick {
namespace {

constexpr uint32_t kJoinTag = MakeTag("JOIN");
constexpr uint32_t kHeaderPiece = MakeTag("JHDR");
constexpr uint32_t kDataPiece = MakeTag("JDAT");
// After the common header: the piece kind; then for a header piece the whole size, the
// memory kind, the compression and this piece's size; for a data piece its size.
constexpr uint32_t kHeaderDataAt = kChunkCommonBytes + 20;
constexpr uint32_t kPieceDataAt = kChunkCommonBytes + 8;

struct Open {
    JoinedElement element;
    uint32_t joined = 0;  // bytes its pieces so far hold
    int64_t startedAt = 0;
};

Error PieceError(const std::string& cause, int64_t at) { return MakeError(ErrorCode::BadData, cause).AtOffset(at); }

}  // namespace

Result<std::vector<JoinedElement>> ReadJoined(ByteSource& source, std::optional<Error>* cutShort) {
    std::vector<JoinedElement> done;
    // Found by channel number: a file of header pieces left open costs no search.
    std::unordered_map<uint32_t, Open> open;
    bool any = false;
    ChunkWalker walker(source);
    while (const std::optional<StreamChunk> chunk = walker.Next()) {
        if (chunk->type != kJoinTag || !chunk->Whole()) continue;
        any = true;
        // Only the piece's fields are read; its data stays in the source until asked for.
        uint8_t b[kHeaderDataAt];
        const uint32_t held = std::min(chunk->held, kHeaderDataAt);
        Result<std::size_t> got = source.ReadAt(chunk->offset, b, held);
        if (!got) return std::move(got).error().AtOffset(chunk->offset);
        if (*got != held) return MakeError(ErrorCode::CannotOpen, "the stream ends early").AtOffset(chunk->offset);
        if (held < kPieceDataAt) return PieceError("a join piece is cut short", chunk->offset);
        const uint32_t kind = LoadWord(b, kChunkCommonBytes);
        auto current = open.find(chunk->channel);
        uint32_t dataAt = kPieceDataAt, dataSize = 0;
        if (kind == kHeaderPiece) {
            if (current != open.end()) return PieceError("a join element is missing pieces", current->second.startedAt);
            if (held < kHeaderDataAt) return PieceError("a join header is cut short", chunk->offset);
            const uint32_t total = static_cast<uint32_t>(ReadBE32(b + kChunkCommonBytes + 4));
            if (ReadBE32(b + kChunkCommonBytes + 12) != 0)
                return MakeError(ErrorCode::Unsupported, "a compressed join element").AtOffset(chunk->offset);
            if (total > kJoinedSizeLimit || total > source.Size())
                return MakeError(ErrorCode::TooLarge, "a join element of " + std::to_string(total) + " bytes")
                    .AtOffset(chunk->offset);
            if (open.size() == kJoinOpenLimit)
                return MakeError(ErrorCode::TooLarge,
                                 "more than " + std::to_string(kJoinOpenLimit) + " join elements open at once")
                    .AtOffset(chunk->offset);
            Open o;
            o.element = {chunk->subtype, chunk->channel, chunk->time, total, {}};
            o.startedAt = chunk->offset;
            current = open.emplace(chunk->channel, std::move(o)).first;
            dataAt = kHeaderDataAt;
            dataSize = static_cast<uint32_t>(ReadBE32(b + kChunkCommonBytes + 16));
        } else if (kind == kDataPiece) {
            if (current == open.end()) return PieceError("a join piece comes before its header", chunk->offset);
            dataSize = static_cast<uint32_t>(ReadBE32(b + kChunkCommonBytes + 4));
        } else {
            return PieceError("a join piece of unknown kind", chunk->offset);
        }
        if (dataSize > chunk->held - dataAt) return PieceError("a join piece is cut short", chunk->offset);
        Open& o = current->second;
        if (dataSize > o.element.size - o.joined) return PieceError("join pieces overrun their element", chunk->offset);
        if (dataSize > 0) o.element.pieces.push_back({chunk->offset + dataAt, dataSize});
        o.joined += dataSize;
        if (o.joined == o.element.size) {
            done.push_back(std::move(o.element));
            open.erase(current);
        }
    }
    if (!any) return MakeError(ErrorCode::NotThisKind, "no join chunks");
    if (cutShort) *cutShort = walker.cutShort();
    if (!open.empty()) {
        // The element started first is told.
        int64_t first = open.begin()->second.startedAt;
        for (const auto& [channel, o] : open) first = std::min(first, o.startedAt);
        return PieceError("a join element is missing pieces", first);
    }
    return done;
}

Result<std::vector<uint8_t>> ReadJoinedData(ByteSource& source, const JoinedElement& element) {
    std::vector<uint8_t> data(element.size);
    std::size_t at = 0;
    for (const JoinedPiece& piece : element.pieces) {
        if (piece.size > data.size() - at) return PieceError("join pieces overrun their element", piece.offset);
        Result<std::size_t> got = source.ReadAt(piece.offset, data.data() + at, piece.size);
        if (!got) return std::move(got).error().AtOffset(piece.offset);
        if (*got != piece.size) return MakeError(ErrorCode::CannotOpen, "the stream ends early").AtOffset(piece.offset);
        at += piece.size;
    }
    if (at != data.size()) return PieceError("a join element is missing pieces", element.pieces.empty() ? 0 : element.pieces.front().offset);
    return data;
}

}  // namespace tarnwick
