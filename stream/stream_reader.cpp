#include "stream/stream_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "core/bytes.h"
#include "core/picdata.h"

namespace tarnwick {

StreamState streamstate;

namespace {

constexpr uint32_t kFilmTag = MakeTag("FILM");
constexpr uint32_t kEzflTag = MakeTag("EZFL");
constexpr uint32_t kShdrTag = MakeTag("SHDR");
constexpr uint32_t kCtrlTag = MakeTag("CTRL");
constexpr uint32_t kFillTag = MakeTag("FILL");
constexpr uint32_t kFhdrTag = MakeTag("FHDR");
constexpr uint32_t kFrmeTag = MakeTag("FRME");
constexpr uint32_t kCvidCodec = MakeTag("cvid");
constexpr uint32_t kRawCodec = MakeTag("raw ");

// The film header is read from the first bytes of its chunk.
constexpr std::size_t kHeaderBytes = 256;
// A bare film header stands without the 16-byte lead-in of a film chunk.
constexpr int kBareHeaderShift = 16;
// Film frame fields; the Cinepak data starts right after them.
constexpr std::size_t kFrameDurationAt = 20;
constexpr std::size_t kFrameSizeAt = 24;
constexpr std::size_t kFrameDataAt = 28;
// "FILM" read as a little-endian number: a size field holding those bytes is taken as a
// misaligned chunk only in files shorter than this.
constexpr int64_t kMisalignedFilmLimit = 1296845126;

struct ChunkHeader {
    uint32_t tag;
    uint32_t sizeWord;  // the size field as stored, for the "FILM" test
    int32_t size;
};

// False when the 8-byte header at `offset` does not lie wholly inside the file.
bool ReadChunkHeader(File& file, int64_t fileSize, int64_t offset, ChunkHeader& header) {
    if (offset < 0 || offset > fileSize - 8) return false;
    uint8_t bytes[8];
    if (file.ReadAt(offset, bytes, sizeof bytes) != 8) return false;
    header = {LoadWord(bytes, 0), LoadWord(bytes, 4), ReadBE32(bytes + 4)};
    return true;
}

bool IsFilmTag(uint32_t tag) { return tag == kFilmTag || tag == kEzflTag; }

// The chunk after one of `size` bytes at `offset`, or -1 when the walk ends there: the file
// ends, or the size would not move the walk forward.
int64_t NextChunk(int64_t offset, int32_t size, int64_t fileSize) {
    if (size <= 0) return -1;
    const int64_t next = offset + size;
    return next < fileSize ? next : -1;
}

// The first film chunk at or after `offset`, or -1; `header` is the last chunk header
// read, `last` the last chunk examined.
int64_t FindFilmChunk(File& file, int64_t fileSize, int64_t offset, ChunkHeader& header, int64_t& last) {
    last = offset;
    while (ReadChunkHeader(file, fileSize, offset, header)) {
        last = offset;
        if (IsFilmTag(header.tag)) return offset;
        offset = NextChunk(offset, header.size, fileSize);
        if (offset < 0) return -1;
    }
    return -1;
}

enum class ScanEnd { Film, Pause, FileEnd };

// Walks on from `offset` to a film chunk or a stream header. Unlike the search at open and
// after a wrap, this walk realigns on a size field that holds "FILM".
ScanEnd ScanForward(File& file, int64_t fileSize, int64_t& offset, ChunkHeader& header) {
    while (ReadChunkHeader(file, fileSize, offset, header)) {
        if (header.tag == kShdrTag) return ScanEnd::Pause;
        if (IsFilmTag(header.tag)) return ScanEnd::Film;
        if (header.sizeWord == kFilmTag && fileSize < kMisalignedFilmLimit) {
            offset += 4;
            continue;
        }
        offset = NextChunk(offset, header.size, fileSize);
        if (offset < 0) return ScanEnd::FileEnd;
    }
    return ScanEnd::FileEnd;
}

// Reads the film chunk of `header` at `offset` and decodes it when it is a frame.
int DecodeFilmChunk(StreamState& s, int64_t offset, const ChunkHeader& header) {
    const auto size = static_cast<uint32_t>(header.size);
    if (size > kFilmChunkLimit) return 3;
    // Only bytes actually read count: the fixed fields of a short chunk read as 0.
    const std::size_t capacity = std::max<std::size_t>(size, kFrameDataAt);
    std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[capacity]);
    if (!chunk) return 3;
    std::memset(chunk.get(), 0, kFrameDataAt);
    const int64_t wanted = std::min<int64_t>(size, s.fileSize - offset);
    const int64_t got = std::max<int64_t>(s.file.ReadAt(offset, chunk.get(), static_cast<std::size_t>(wanted)), 0);

    if (got < static_cast<int64_t>(kFrameDurationAt) || LoadWord(chunk.get(), 16) != kFrmeTag) return 4;
    s.delay = ReadBE32(chunk.get() + kFrameDurationAt);
    // The frame size counts the Cinepak data from offset 28, which ends with the chunk.
    const int64_t dataBytes = std::max<int64_t>(got - static_cast<int64_t>(kFrameDataAt), 0);
    const int64_t length = std::clamp<int64_t>(ReadBE32(chunk.get() + kFrameSizeAt), 0, dataBytes);
    return CvidDecodeFrame(s.decoder.get(), chunk.get() + kFrameDataAt, static_cast<int32_t>(length),
                           picdata.pixels.get(), picdata.width, picdata.height);
}

// Where the film header chunk is, and how its fields stand in it.
struct HeaderPlace {
    int result;  // 0 found, else OpenStream's code
    int64_t headerOffset;
    int64_t startOffset;
    int shift;  // bytes the fields stand earlier than in a film chunk
};

HeaderPlace FindHeader(File& file, int64_t fileSize, uint8_t (&header)[kHeaderBytes]) {
    uint8_t lead[8] = {};
    const int64_t got = file.ReadAt(0, lead, sizeof lead);
    if (got < 4) return {2, 0, 0, 0};
    const uint32_t tag = LoadWord(lead, 0);
    // An "EZFL" chunk counts as a film chunk here as everywhere else in a stream.
    if (IsFilmTag(tag)) return {0, 0, 0, 0};
    if (tag == kFhdrTag) {
        // The chunk at offset 28 follows the bare header; the frame walk starts after it.
        file.ReadAt(0, header, sizeof header);
        const int32_t size = ReadBE32(header + 32);
        const int64_t start = int64_t{size} + 28;
        if (size <= 0 || start >= fileSize) return {4, 0, 0, 0};
        return {0, 0, start, kBareHeaderShift};
    }
    if (tag != kCtrlTag && tag != kFillTag && tag != kShdrTag) return {2, 0, 0, 0};
    // The search starts after the leading chunk; a size of zero, below zero or reaching the
    // file end finds nothing.
    const int32_t size = got >= 8 ? ReadBE32(lead + 4) : 0;
    ChunkHeader chunk;
    int64_t last;
    const int64_t film = FindFilmChunk(file, fileSize, size, chunk, last);
    if (film < 0) return {4, 0, 0, 0};
    return {0, film, film, 0};
}

}  // namespace

void ResetStreamState() {
    streamstate.isOpen = false;
    streamstate.isPlaying = false;
    streamstate.delay = 0;
    streamstate.frameLimit = 100;
    streamstate.framesPlayed = 0;
}

void CloseStream() {
    if (!streamstate.isOpen) return;
    streamstate.file.Close();
    streamstate.decoder.reset();
    ResetStreamState();
}

int OpenStream(const std::string& path) {
    CloseStream();
    File file = File::OpenRead(path);
    if (!file.IsOpen()) return 1;
    const int64_t fileSize = file.Size();
    if (fileSize < 0 || fileSize > std::numeric_limits<int32_t>::max()) return 1;

    uint8_t header[kHeaderBytes] = {};
    const HeaderPlace place = FindHeader(file, fileSize, header);
    if (place.result != 0) return place.result;
    if (place.shift == 0) file.ReadAt(place.headerOffset, header, sizeof header);
    const auto field = [&](std::size_t at) { return header + at - place.shift; };

    // A bare header's own leading "FHDR" stands where the subtype would.
    if (LoadWord(field(16), 0) != kFhdrTag) return 5;
    const uint32_t codec = LoadWord(field(24), 0);
    if (codec != kCvidCodec && codec != kRawCodec) return 6;

    const int32_t height = ReadBE32(field(28));
    const int32_t width = ReadBE32(field(32));
    // The pixel count of two positive 32-bit sides fits in 64 bits; its byte count may not.
    constexpr int64_t kMaxPixels = std::numeric_limits<int32_t>::max() / static_cast<int64_t>(sizeof(uint32_t));
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPixels) return 7;
    picdata.width = width;
    picdata.height = height;
    if (!AllocatePicturePixels()) return 7;
    std::fill_n(picdata.pixels.get(), int64_t{width} * height, 0u);
    std::unique_ptr<cvidinfo, CvidRelease> decoder(CvidCreate());
    if (!decoder) return 7;

    StreamState& s = streamstate;
    s.isOpen = true;
    s.isPlaying = false;
    s.file = std::move(file);
    s.startOffset = static_cast<int32_t>(place.startOffset);
    s.offset = s.startOffset;
    s.fileSize = static_cast<int32_t>(fileSize);
    s.frameLimit = ReadBE32(field(40));
    s.framesPlayed = 0;
    s.delay = 0;
    s.codec = codec;
    s.decoder = std::move(decoder);
    if (NextStreamFrame() != 0) {
        CloseStream();
        return 7;
    }
    return 0;
}

int NextStreamFrame() {
    StreamState& s = streamstate;
    if (!s.isOpen) return 1;

    // Step over the chunk last examined (its tag does not matter), then walk on.
    int64_t offset = s.offset;
    ChunkHeader header;
    bool found = false;
    if (ReadChunkHeader(s.file, s.fileSize, offset, header)) {
        offset = NextChunk(offset, header.size, s.fileSize);
        if (offset >= 0) {
            const ScanEnd end = ScanForward(s.file, s.fileSize, offset, header);
            if (end == ScanEnd::Pause) {
                // Stays on the stream header, so the next call steps over it.
                s.offset = static_cast<int32_t>(offset);
                return 0;
            }
            found = end == ScanEnd::Film;
        }
    }
    if (!found) {
        int64_t last;
        offset = FindFilmChunk(s.file, s.fileSize, s.startOffset, header, last);
        if (offset < 0) {
            s.offset = static_cast<int32_t>(last);
            return 2;
        }
    }
    s.offset = static_cast<int32_t>(offset);
    return DecodeFilmChunk(s, offset, header);
}

}  // namespace tarnwick
