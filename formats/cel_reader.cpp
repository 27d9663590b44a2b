/*
 * Turns the bytes of a CEL file into a CelFile that owns its data, so the image can be dropped
 * afterwards. ReadCel checks the control block first, because its flags decide how the pixel data
 * is read, then takes the palette if there is one, and last the pixels, whose preamble words may
 * replace the block's. The later chunks are found by tag with FindChunk, which gives an index in
 * words, so byte offsets are four times it.
 */
#include "formats/cel_reader.h"

#include <algorithm>
#include <cstring>

#include "core/bytes.h"

namespace tarnwick {
namespace {

constexpr uint32_t kCcbTag = MakeTag("CCB ");
constexpr uint32_t kPlutTag = MakeTag("PLUT");
constexpr uint32_t kPdatTag = MakeTag("PDAT");
constexpr int kCcbWords = 15;

// A palette chunk may stand so near the end that its entries run past the file.
uint8_t ByteOrZero(const FileImage& image, int64_t at) {
    return at < image.size ? image.bytes[at] : 0;
}

void ReadPalette(const FileImage& image, int64_t entriesAt, CelFile& cel) {
    for (int j = 0; j < 32; ++j) {
        const int64_t at = entriesAt + 2 * j;
        cel.plut[j] = static_cast<uint16_t>(ByteOrZero(image, at) << 8 | ByteOrZero(image, at + 1));
    }
}

Error Refuse(ErrorCode code, std::string cause, int64_t offset = -1) {
    return MakeError(code, std::move(cause)).AtOffset(offset);
}

}  // namespace

Result<CelFile> ReadCelFile(const std::string& path) { return ReadFileWith(path, ReadCel); }

Result<CelFile> ReadCel(const FileImage& image) {
    const uint8_t* b = image.bytes.get();
    const int64_t size = image.size;
    if (!b || LoadWord(b, 0) != kCcbTag) return Refuse(ErrorCode::NotThisKind, "not a CEL file");

    CelFile cel;
    // Width and height are the block's last two words, however long it is; a block
    // shorter than the standard one still takes them from offsets 12 and 16.
    const int64_t chunkSize = ReadBE32(b + 4);
    // The standard block of 80 bytes gives word 80 / 4 - 2 = 18, so width is at byte 72 and height
    // at 76.
    const int64_t sizeWord = std::max<int64_t>(3, chunkSize / 4 - 2);
    if (chunkSize > size || 4 * sizeWord + 8 > size)
        return Refuse(ErrorCode::BadData, "the control block reaches past the end of the file", 0);
    // Words 0 to 2 are tag, size and version. The copy stops before the width word, so a short
    // block leaves the remaining words 0.
    for (int64_t i = 3; i < sizeWord && i - 3 < kCcbWords; ++i) cel.ccb[i - 3] = static_cast<uint32_t>(ReadBE32(b + 4 * i));
    cel.width = ReadBE32(b + 4 * sizeWord);
    cel.height = ReadBE32(b + 4 * sizeWord + 4);
    if (cel.width <= 0 || cel.height <= 0)
        return Refuse(ErrorCode::BadData, "the picture has no pixels", 4 * sizeWord);
    // Widened before multiplying, since two large 32-bit sides would overflow.
    if (int64_t{cel.width} * cel.height > kCelPixelLimit)
        return Refuse(ErrorCode::TooLarge, "the picture has over 1,000,000 pixels", 4 * sizeWord);

    // The entries start 12 bytes after the tag, past the chunk's size and its entry count.
    if (const int32_t k = FindChunk(b, size, kPlutTag); k != -1) ReadPalette(image, 4 * int64_t{k} + 12, cel);

    const int32_t k = FindChunk(b, size, kPdatTag);
    if (k == -1) return Refuse(ErrorCode::BadData, "no pixel data chunk");
    const int64_t tagAt = 4 * int64_t{k};
    // Counted from the tag, so the payload may end up to 8 bytes into the slack.
    const int64_t payload = int64_t{ReadBE32(b + tagAt + 4)} - 8;
    if (payload < 0 || size - tagAt < payload)
        return Refuse(ErrorCode::BadData, "the pixel data reaches past the end of the file", tagAt);

    int64_t at = tagAt + 8;
    int64_t dataSize = payload;
    const uint32_t flags = cel.ccb[kCcbFlags];
    // A packed cel stores only PRE0 here, an unpacked one PRE0 and PRE1. They go into ccb, so
    // DepthCode and Uncoded need not know where the words came from.
    if (!(flags & kCcbPreambleInCcbFlag)) {
        const bool packed = flags & kCcbPackedFlag;
        const int64_t preamble = packed ? 4 : 8;
        if (payload < preamble) return Refuse(ErrorCode::BadData, "the pixel data has no room for its preamble", tagAt);
        cel.ccb[kCcbPre0] = static_cast<uint32_t>(ReadBE32(b + at));
        if (!packed) cel.ccb[kCcbPre1] = static_cast<uint32_t>(ReadBE32(b + at + 4));
        at += preamble;
        dataSize -= preamble;
    }
    try {
        // Rounds down to whole words: 10 bytes left give 8.
        cel.pdat.assign(b + at, b + at + dataSize / 4 * 4);
    } catch (const std::bad_alloc&) {
        return Refuse(ErrorCode::OutOfMemory, "not enough memory for the pixel data");
    }
    return cel;
}

}  // namespace tarnwick
