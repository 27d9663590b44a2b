#include "formats/anim.h"

#include <algorithm>
#include <string>

#include "core/bytes.h"

namespace tarnwick {
namespace {

constexpr uint32_t kWrapperTag = MakeTag("3DO ");
constexpr uint32_t kAnimTag = MakeTag("ANIM");
constexpr uint32_t kCcbTag = MakeTag("CCB ");
constexpr uint32_t kPlutTag = MakeTag("PLUT");
constexpr uint32_t kPdatTag = MakeTag("PDAT");
constexpr int64_t kAnimRateAt = 20;        // time per frame in an "ANIM" chunk
constexpr int64_t kCcbMinimumSize = 20;    // header, version and the two size words
constexpr int64_t kPlutCopyBytes = 12 + 2 * 32;

uint32_t ChunkSize(const uint8_t* data, int64_t at) { return static_cast<uint32_t>(ReadBE32(data + at + 4)); }

void AppendChunk(std::vector<uint8_t>& out, const uint8_t* data, int64_t size, int64_t at, int64_t limit) {
    const int64_t bytes = std::min({int64_t{ChunkSize(data, at)}, size - at, limit});
    out.insert(out.end(), data + at, data + at + bytes);
    // The CEL reader counts words; a chunk cut short here keeps whole words.
    out.resize((out.size() + 3) / 4 * 4, 0);
}

}  // namespace

Result<AnimFile> ReadAnim(const uint8_t* data, int64_t size) {
    AnimFile anim;
    bool hasAnimChunk = false;
    int64_t ccbAt = -1, plutAt = -1;
    int64_t at = 0;
    while (at <= size - 8) {
        const uint32_t tag = LoadWord(data, static_cast<std::size_t>(at));
        const int64_t chunkSize = ChunkSize(data, at);
        if (chunkSize < 8 || chunkSize > size - at) break;
        if (tag == kWrapperTag && at == 0) {
            at += 8;  // the wrapper's body is the file's chunks
            continue;
        }
        if (tag == kAnimTag && chunkSize >= kAnimRateAt + 4) {
            hasAnimChunk = true;
            anim.frameSixtieths = std::max(0, ReadBE32(data + at + kAnimRateAt));
        } else if (tag == kCcbTag && chunkSize >= kCcbMinimumSize) {
            ccbAt = at;
        } else if (tag == kPlutTag) {
            plutAt = at;
        } else if (tag == kPdatTag && ccbAt >= 0) {  // without a control block it is undefined
            if (anim.frames.size() == kAnimFrameLimit)
                return MakeError(ErrorCode::TooLarge, "more than " + std::to_string(kAnimFrameLimit) + " frames")
                    .AtOffset(at);
            anim.frames.push_back({ccbAt, plutAt, at});
        }
        // Chunks are padded to whole words; the size does not count the padding.
        at += (chunkSize + 3) / 4 * 4;
    }
    if (anim.frames.empty() || (anim.frames.size() == 1 && !hasAnimChunk))
        return MakeError(ErrorCode::NotThisKind, "not an animation");
    return anim;
}

std::vector<uint8_t> AnimFrameCel(const uint8_t* data, int64_t size, const AnimFrame& frame) {
    std::vector<uint8_t> cel;
    AppendChunk(cel, data, size, frame.ccbAt, size);
    if (frame.plutAt >= 0) AppendChunk(cel, data, size, frame.plutAt, kPlutCopyBytes);
    AppendChunk(cel, data, size, frame.pdatAt, size);
    return cel;
}

}  // namespace tarnwick
