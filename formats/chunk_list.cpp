/*
 * Walks the chunks of a 3DO file into a list of offsets and writes the file back with some bodies
 * exchanged. The list holds positions, not data, so ReplaceChunkBodies must get the same bytes
 * that ListChunks walked.
 */
#include "formats/chunk_list.h"

#include "core/bytes.h"

namespace tarnwick {
namespace {

constexpr uint32_t kWrapperTag = MakeTag("3DO ");

int64_t Padded(int64_t bytes) { return (bytes + 3) / 4 * 4; }

}  // namespace

ChunkList ListChunks(const uint8_t* data, int64_t size) {
    ChunkList list;
    int64_t at = 0;
    while (at <= size - 8) {
        const uint32_t tag = LoadWord(data, static_cast<std::size_t>(at));
        const int64_t chunkSize = static_cast<uint32_t>(ReadBE32(data + at + 4));
        // The size includes the 8-byte header, so a smaller one is broken, and 0 would keep the
        // walk in place forever.
        if (chunkSize < 8 || chunkSize > size - at) break;
        // Only the wrapper's header is skipped, so the chunks inside it are listed as if they
        // stood at the top level.
        if (tag == kWrapperTag && at == 0) {
            list.wrapped = true;
            at = 8;
            continue;
        }
        list.chunks.push_back({tag, at, chunkSize});
        at += Padded(chunkSize);
    }
    // Padding may lead past the end: a last chunk of 10 bytes in a 10-byte file moves `at` to 12.
    list.end = std::min(at, size);
    return list;
}

int64_t FindListedChunk(const ChunkList& list, uint32_t tag) {
    for (std::size_t i = 0; i < list.chunks.size(); ++i)
        if (list.chunks[i].tag == tag) return static_cast<int64_t>(i);
    return -1;
}

std::vector<uint8_t> ReplaceChunkBodies(const uint8_t* data, int64_t size, const ChunkList& list,
                                        const std::map<std::size_t, std::vector<uint8_t>>& bodies) {
    std::vector<uint8_t> out;
    out.reserve(static_cast<std::size_t>(size));
    int64_t copied = 0;  // bytes of the original taken so far
    // The map yields indices in rising order, which keeps `copied` moving forward only.
    for (const auto& [index, body] : bodies) {
        const ChunkAt& chunk = list.chunks[index];
        // Copies up to and including the tag; the new size follows it.
        out.insert(out.end(), data + copied, data + chunk.at + 4);
        AppendBE32(out, static_cast<uint32_t>(8 + body.size()));
        out.insert(out.end(), body.begin(), body.end());
        out.resize(static_cast<std::size_t>(Padded(static_cast<int64_t>(out.size()))), 0);
        // The old padding is skipped along with the old body, since new padding was just written.
        copied = std::min(size, chunk.at + Padded(chunk.size));
    }
    out.insert(out.end(), data + copied, data + size);
    if (list.wrapped) PutBE32(out.data() + 4, static_cast<uint32_t>(out.size()));
    return out;
}

void AppendChunk(std::vector<uint8_t>& out, const char (&tag)[5], const std::vector<uint8_t>& body) {
    out.insert(out.end(), tag, tag + 4);
    AppendBE32(out, static_cast<uint32_t>(8 + body.size()));
    out.insert(out.end(), body.begin(), body.end());
    // Pads the whole of `out`, so chunks stay aligned only if `out` held whole words before.
    out.resize(static_cast<std::size_t>(Padded(static_cast<int64_t>(out.size()))), 0);
}

}  // namespace tarnwick
