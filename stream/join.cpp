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
    uint32_t total = 0;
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
        Result<std::vector<uint8_t>> body = walker.ReadBody(*chunk, 0, kJoinedSizeLimit + kHeaderDataAt);
        if (!body) return std::move(body).error();
        const std::vector<uint8_t>& b = *body;
        if (b.size() < kPieceDataAt) return PieceError("a join piece is cut short", chunk->offset);
        const uint32_t kind = LoadWord(b.data(), kChunkCommonBytes);
        auto current = open.find(chunk->channel);
        uint32_t dataAt = kPieceDataAt, dataSize = 0;
        if (kind == kHeaderPiece) {
            if (current != open.end()) return PieceError("a join element is missing pieces", current->second.startedAt);
            if (b.size() < kHeaderDataAt) return PieceError("a join header is cut short", chunk->offset);
            const uint32_t total = static_cast<uint32_t>(ReadBE32(b.data() + kChunkCommonBytes + 4));
            if (ReadBE32(b.data() + kChunkCommonBytes + 12) != 0)
                return MakeError(ErrorCode::Unsupported, "a compressed join element").AtOffset(chunk->offset);
            if (total > kJoinedSizeLimit || total > source.Size())
                return MakeError(ErrorCode::TooLarge, "a join element of " + std::to_string(total) + " bytes")
                    .AtOffset(chunk->offset);
            if (open.size() == kJoinOpenLimit)
                return MakeError(ErrorCode::TooLarge,
                                 "more than " + std::to_string(kJoinOpenLimit) + " join elements open at once")
                    .AtOffset(chunk->offset);
            Open o;
            o.element = {chunk->subtype, chunk->channel, chunk->time, {}};
            o.total = total;
            o.startedAt = chunk->offset;
            current = open.emplace(chunk->channel, std::move(o)).first;
            dataAt = kHeaderDataAt;
            dataSize = static_cast<uint32_t>(ReadBE32(b.data() + kChunkCommonBytes + 16));
        } else if (kind == kDataPiece) {
            if (current == open.end()) return PieceError("a join piece comes before its header", chunk->offset);
            dataSize = static_cast<uint32_t>(ReadBE32(b.data() + kChunkCommonBytes + 4));
        } else {
            return PieceError("a join piece of unknown kind", chunk->offset);
        }
        if (dataSize > b.size() - dataAt) return PieceError("a join piece is cut short", chunk->offset);
        std::vector<uint8_t>& data = current->second.element.data;
        if (dataSize > current->second.total - data.size())
            return PieceError("join pieces overrun their element", chunk->offset);
        data.insert(data.end(), b.begin() + dataAt, b.begin() + dataAt + dataSize);
        if (data.size() == current->second.total) {
            done.push_back(std::move(current->second.element));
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

}  // namespace tarnwick
