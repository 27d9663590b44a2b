/*
 * Gathers the pieces of join chunks into elements, walking the stream only as far as a caller
 * asks. Reach and ReachEnd drive Step, which hands each whole join chunk to Take; Take keeps one
 * open element per channel and gives it back once its pieces fill it. Step then lists the element
 * if its data type is the wanted one. Only the positions of the pieces are stored, so
 * ReadJoinedData must be given the same source to fetch the bytes.
 */
#include "stream/join.h"

#include <algorithm>
#include <string>

#include "core/bytes.h"

namespace tarnwick {
namespace {

constexpr uint32_t kJoinTag = MakeTag("JOIN");
constexpr uint32_t kHeaderPiece = MakeTag("JHDR");
constexpr uint32_t kDataPiece = MakeTag("JDAT");
// After the common header: the piece kind; then for a header piece the whole size, the
// memory kind, the compression and this piece's size; for a data piece its size.
constexpr uint32_t kHeaderDataAt = kChunkCommonBytes + 20;
constexpr uint32_t kPieceDataAt = kChunkCommonBytes + 8;

Error PieceError(const std::string& cause, int64_t at) { return MakeError(ErrorCode::BadData, cause).AtOffset(at); }

}  // namespace

// Counts from 0, so Reach(0) walks until one element is listed. False means the walk ended first,
// by the end of the chunks or by a refusal.
bool JoinedIndex::Reach(std::size_t k) {
    while (found_.size() <= k && !over_) Step();
    return k < found_.size();
}

void JoinedIndex::ReachEnd() {
    while (!over_) Step();
}

void JoinedIndex::Step() {
    const std::optional<StreamChunk> chunk = walker_.Next();
    if (!chunk) {
        over_ = true;
        if (open_.empty()) return;
        // The element started first is told.
        int64_t first = open_.begin()->second.startedAt;
        // The map has no file order, so the smallest start offset is searched for.
        for (const auto& [channel, o] : open_) first = std::min(first, o.startedAt);
        refusal_ = PieceError("a join element is missing pieces", first);
        return;
    }
    if (chunk->type != kJoinTag || !chunk->Whole()) return;
    // Pieces of every data type are taken, and the type is compared only once an element is
    // complete. A malformed element of another type therefore ends the walk too.
    Result<std::optional<JoinedElement>> done = Take(*chunk);
    if (!done) {
        refusal_ = std::move(done).error();
        over_ = true;
    } else if (*done && (*done)->dataType == dataType_) {
        // Growing the list may move its elements, so a reference from operator[] holds only until
        // the walk goes on.
        found_.push_back(std::move(**done));
    }
}

Result<std::optional<JoinedElement>> JoinedIndex::Take(const StreamChunk& chunk) {
    // Only the piece's fields are read, with the chunk's header; its data stays in the
    // source until asked for.
    static_assert(kHeaderDataAt <= kChunkHeadBytes);
    const uint8_t* b = chunk.head.data();
    // Capped at the longer of the two field layouts: this count only tells which fields may be
    // read. The data itself is measured against chunk.held further down.
    const uint32_t held = std::min(chunk.held, kHeaderDataAt);
    if (held < kPieceDataAt) return PieceError("a join piece is cut short", chunk.offset);
    const uint32_t kind = LoadWord(b, kChunkCommonBytes);
    auto current = open_.find(chunk.channel);
    uint32_t dataAt = kPieceDataAt, dataSize = 0;
    if (kind == kHeaderPiece) {
        if (current != open_.end()) return PieceError("a join element is missing pieces", current->second.startedAt);
        if (held < kHeaderDataAt) return PieceError("a join header is cut short", chunk.offset);
        const uint32_t total = static_cast<uint32_t>(ReadBE32(b + kChunkCommonBytes + 4));
        if (ReadBE32(b + kChunkCommonBytes + 12) != 0)
            return MakeError(ErrorCode::Unsupported, "a compressed join element").AtOffset(chunk.offset);
        // The size is taken as unsigned, so a stored negative number becomes more than
        // 2,000,000,000 and is refused here. This bounds what ReadJoinedData later allocates.
        if (total > kJoinedSizeLimit || total > source_.Size())
            return MakeError(ErrorCode::TooLarge, "a join element of " + std::to_string(total) + " bytes")
                .AtOffset(chunk.offset);
        if (open_.size() == kJoinOpenLimit)
            return MakeError(ErrorCode::TooLarge, "more than " + std::to_string(kJoinOpenLimit) + " join elements open at once")
                .AtOffset(chunk.offset);
        Open o;
        o.element = {chunk.subtype, chunk.channel, chunk.time, total, {}};
        o.startedAt = chunk.offset;
        current = open_.emplace(chunk.channel, std::move(o)).first;
        dataAt = kHeaderDataAt;
        dataSize = static_cast<uint32_t>(ReadBE32(b + kChunkCommonBytes + 16));
    } else if (kind == kDataPiece) {
        if (current == open_.end()) return PieceError("a join piece comes before its header", chunk.offset);
        dataSize = static_cast<uint32_t>(ReadBE32(b + kChunkCommonBytes + 4));
    } else {
        return PieceError("a join piece of unknown kind", chunk.offset);
    }
    // The checks above made sure that the chunk holds at least dataAt bytes, so the subtraction
    // cannot wrap.
    if (dataSize > chunk.held - dataAt) return PieceError("a join piece is cut short", chunk.offset);
    Open& o = current->second;
    // joined never passes the element's size, so this cannot wrap either. For a size of 1000 and a
    // header piece of 400, a data piece of 600 completes the element and one of 601 is refused.
    if (dataSize > o.element.size - o.joined) return PieceError("join pieces overrun their element", chunk.offset);
    if (dataSize > 0) o.element.pieces.push_back({chunk.offset + dataAt, dataSize});
    o.joined += dataSize;
    // An element of size 0 is complete with an empty header piece and has no entry in pieces.
    if (o.joined != o.element.size) return std::optional<JoinedElement>();
    // Moved out before the erase, which destroys the entry that o refers to.
    std::optional<JoinedElement> done = std::move(o.element);
    open_.erase(current);
    return done;
}

Result<std::vector<uint8_t>> ReadJoinedData(ByteSource& source, const JoinedElement& element) {
    std::vector<uint8_t> data(element.size);
    std::size_t at = 0;
    for (const JoinedPiece& piece : element.pieces) {
        // Keeps the read inside the buffer whatever sizes the pieces carry; at never passes
        // data.size(), so the difference cannot wrap.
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
