#include "formats/cel_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/bytes.h"
#include "core/picdata.h"

namespace tarnwick {

CelInfo celinfo;

namespace {

constexpr uint32_t kCcbTag = MakeTag("CCB ");
constexpr uint32_t kPlutTag = MakeTag("PLUT");
constexpr uint32_t kPdatTag = MakeTag("PDAT");
constexpr int kCcbWords = 15;

// A palette chunk may stand so near the end that its entries run past the file.
uint8_t ByteOrZero(const FileImage& image, int64_t at) {
    return at < image.size ? image.bytes[at] : 0;
}

void ReadPalette(const FileImage& image, int64_t entriesAt) {
    for (int j = 0; j < 32; ++j) {
        const int64_t at = entriesAt + 2 * j;
        celinfo.plut[j] = static_cast<uint16_t>(ByteOrZero(image, at) << 8 | ByteOrZero(image, at + 1));
    }
}

}  // namespace

int LoadCel(const std::string& path) {
    celinfo.pdat.reset();
    FileImage image;
    if (const int result = ReadFileImage(path, image); result != 0) return result;
    return LoadCelImage(image);
}

int LoadCelImage(const FileImage& image) {
    celinfo.pdat.reset();
    const uint8_t* b = image.bytes.get();
    const int64_t size = image.size;
    if (!b || LoadWord(b, 0) != kCcbTag) return 3;

    // Width and height are the block's last two words, however long it is; a block
    // shorter than the standard one still takes them from offsets 12 and 16.
    const int64_t chunkSize = ReadBE32(b + 4);
    const int64_t sizeWord = std::max<int64_t>(3, chunkSize / 4 - 2);
    if (chunkSize > size || 4 * sizeWord + 8 > size) return 5;
    for (int64_t i = 3; i < sizeWord && i - 3 < kCcbWords; ++i)
        celinfo.ccb[i - 3] = static_cast<uint32_t>(ReadBE32(b + 4 * i));
    picdata.width = ReadBE32(b + 4 * sizeWord);
    picdata.height = ReadBE32(b + 4 * sizeWord + 4);
    if (picdata.width <= 0 || picdata.height <= 0 ||
        int64_t{picdata.width} * picdata.height > kCelPixelLimit)
        return 5;

    if (const int32_t k = FindChunk(b, size, kPlutTag); k != -1) ReadPalette(image, 4 * int64_t{k} + 12);

    const int32_t k = FindChunk(b, size, kPdatTag);
    if (k == -1) return 4;
    const int64_t tagAt = 4 * int64_t{k};
    // Counted from the tag, so the payload may end up to 8 bytes into the slack.
    const int64_t payload = int64_t{ReadBE32(b + tagAt + 4)} - 8;
    if (payload < 0 || size - tagAt < payload) return 5;

    int64_t at = tagAt + 8;
    int64_t dataSize = payload;
    const uint32_t flags = celinfo.ccb[kCcbFlags];
    if (!(flags & kCcbPreambleInCcbFlag)) {
        const bool packed = flags & kCcbPackedFlag;
        const int64_t preamble = packed ? 4 : 8;
        if (payload < preamble) return 5;
        celinfo.ccb[kCcbPre0] = static_cast<uint32_t>(ReadBE32(b + at));
        if (!packed) celinfo.ccb[kCcbPre1] = static_cast<uint32_t>(ReadBE32(b + at + 4));
        at += preamble;
        dataSize -= preamble;
    }

    auto pdat = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<std::size_t>(dataSize)]());
    if (!pdat) return 5;
    std::memcpy(pdat.get(), b + at, static_cast<std::size_t>(dataSize / 4 * 4));
    celinfo.pdat = std::move(pdat);
    celinfo.pdatsize = static_cast<int32_t>(dataSize);
    return 0;
}

}  // namespace tarnwick
