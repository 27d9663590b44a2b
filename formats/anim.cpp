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

// Bytes of the chunk at `at` to copy: its size, within the file and `limit`.
int64_t ChunkBytes(const uint8_t* data, int64_t size, int64_t at, int64_t limit) {
    return std::min({int64_t{ChunkSize(data, at)}, size - at, limit});
}

// The CEL reader counts words: each chunk copied keeps whole words.
int64_t Padded(int64_t bytes) { return (bytes + 3) / 4 * 4; }

}  // namespace

Result<AnimFile> ReadAnim(const uint8_t* data, int64_t size) {
    AnimFile anim;
    bool hasAnimChunk = false;
    int64_t ccbAt = -1, plutAt = -1;
    int64_t at = 0;
    while (at <= size - 8) {
        const uint32_t tag = LoadWord(data, static_cast<std::size_t>(at));
        const int64_t chunkSize = ChunkSize(data, at);
        if (chunkSize < 8 || chunkSize > size - at) {
            anim.cutShort = MakeError(ErrorCode::BadData, chunkSize < 8 ? "a chunk of size " + std::to_string(chunkSize) +
                                                                              " cuts the file short"
                                                                        : "a chunk reaches past the end of the file")
                                .AtOffset(at);
            break;
        }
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

FileImage AnimFrameCel(const uint8_t* data, int64_t size, const AnimFrame& frame) {
    const int64_t ccb = ChunkBytes(data, size, frame.ccbAt, size);
    const int64_t plut = frame.plutAt >= 0 ? ChunkBytes(data, size, frame.plutAt, kPlutCopyBytes) : 0;
    const int64_t pdat = ChunkBytes(data, size, frame.pdatAt, size);
    FileImage cel;
    cel.size = Padded(ccb) + Padded(plut) + Padded(pdat);
    cel.bytes.reset(new uint8_t[static_cast<std::size_t>(cel.size + kFileImageSlack)]());
    uint8_t* out = cel.bytes.get();
    std::copy_n(data + frame.ccbAt, ccb, out);
    out += Padded(ccb);
    if (plut > 0) std::copy_n(data + frame.plutAt, plut, out);
    std::copy_n(data + frame.pdatAt, pdat, out + Padded(plut));
    return cel;
}

}  // namespace tarnwick
