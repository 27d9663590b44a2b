#include "stream/film_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "core/bytes.h"
#include "stream/film_layout.h"

namespace tarnwick {
namespace {

constexpr uint32_t kShdrTag = MakeTag("SHDR");
constexpr uint32_t kCtrlTag = MakeTag("CTRL");
constexpr uint32_t kFillTag = MakeTag("FILL");
constexpr uint32_t kCvidCodec = MakeTag("cvid");
constexpr uint32_t kRawCodec = MakeTag("raw ");

// The film header is read from the first bytes of its chunk.
constexpr std::size_t kHeaderBytes = 256;
// "FILM" read as a little-endian number: a size field holding those bytes is taken as a
// misaligned chunk only in files shorter than this.
constexpr int64_t kMisalignedFilmLimit = 1296845126;

// The stream's chunk headers. A walk ends at the end of the file, or early at a chunk
// whose size would not move it forward; the first early end is kept as a warning.
// The walks' size rules (any size of 1 and more moves on, a chunk may reach past the end)
// and the realignment on "FILM" are not those of ChunkWalker, so they have their own.
class ChunkHeaders {
public:
    ChunkHeaders(File& file, int64_t fileSize, std::optional<Error>& cutShort)
        : file_(file), fileSize_(fileSize), cutShort_(cutShort) {}

    struct Header {
        uint32_t tag;
        uint32_t sizeWord;  // the size field as stored, for the "FILM" test
        int32_t size;
    };

    // False when the 8-byte header at `offset` does not lie wholly inside the file.
    bool Read(int64_t offset, Header& header) const {
        if (offset < 0 || offset > fileSize_ - 8) return false;
        uint8_t bytes[8];
        if (file_.ReadAt(offset, bytes, sizeof bytes) != 8) return false;
        header = {LoadWord(bytes, 0), LoadWord(bytes, 4), ReadBE32(bytes + 4)};
        return true;
    }

    // The chunk after one of `size` bytes at `offset`, or -1 when the walk ends there.
    int64_t After(int64_t offset, int32_t size) const {
        if (size <= 0) {
            if (!cutShort_)
                cutShort_ = MakeError(ErrorCode::BadData, "a chunk of size " + std::to_string(size) +
                                                              " cuts the stream short")
                                .AtOffset(offset);
            return -1;
        }
        const int64_t next = offset + size;
        return next < fileSize_ ? next : -1;
    }

    // The first film chunk at or after `offset`, or -1; `header` is the last chunk header
    // read, `last` the last chunk examined.
    int64_t FindFilm(int64_t offset, Header& header, int64_t& last) const {
        last = offset;
        while (Read(offset, header)) {
            last = offset;
            if (IsFilmChunk(header.tag)) return offset;
            offset = After(offset, header.size);
            if (offset < 0) return -1;
        }
        return -1;
    }

    enum class ScanEnd { Film, Pause, FileEnd };

    // Walks on from `offset` to a film chunk or a stream header. Unlike the search at open
    // and after a wrap, this walk realigns on a size field that holds "FILM".
    ScanEnd ScanForward(int64_t& offset, Header& header) const {
        while (Read(offset, header)) {
            if (header.tag == kShdrTag) return ScanEnd::Pause;
            if (IsFilmChunk(header.tag)) return ScanEnd::Film;
            if (header.sizeWord == kFilmTag && fileSize_ < kMisalignedFilmLimit) {
                offset += 4;
                continue;
            }
            offset = After(offset, header.size);
            if (offset < 0) return ScanEnd::FileEnd;
        }
        return ScanEnd::FileEnd;
    }

private:
    File& file_;
    int64_t fileSize_;
    std::optional<Error>& cutShort_;
};

Error Refuse(ErrorCode code, int legacyCode, std::string cause, int64_t offset = -1) {
    return MakeError(code, std::move(cause), legacyCode).AtOffset(offset);
}

// Where the film header chunk is, and how its fields stand in it.
struct HeaderPlace {
    int64_t headerOffset;
    int64_t startOffset;
    int shift;  // bytes the fields stand earlier than in a film chunk
};

Result<HeaderPlace> FindHeader(File& file, const ChunkHeaders& chunks, int64_t fileSize,
                               uint8_t (&header)[kHeaderBytes]) {
    uint8_t lead[8] = {};
    const int64_t got = file.ReadAt(0, lead, sizeof lead);
    const Error notStream = Refuse(ErrorCode::NotThisKind, 2, "not a stream file");
    if (got < 4) return notStream;
    const uint32_t tag = LoadWord(lead, 0);
    // An "EZFL" chunk counts as a film chunk here as everywhere else in a stream.
    if (IsFilmChunk(tag)) return HeaderPlace{0, 0, 0};
    if (tag == kFhdrTag) {
        file.ReadAt(0, header, sizeof header);
        const int32_t size = ReadBE32(header + kBareHeaderNextChunkAt + 4);
        const int64_t start = int64_t{size} + kBareHeaderNextChunkAt;
        if (size <= 0 || start >= fileSize)
            return Refuse(ErrorCode::BadData, 4, "no film chunk after the header", kBareHeaderNextChunkAt);
        return HeaderPlace{0, start, kBareHeaderShift};
    }
    if (tag != kCtrlTag && tag != kFillTag && tag != kShdrTag) return notStream;
    // The search starts after the leading chunk; a size of zero, below zero or reaching the
    // file end finds nothing.
    const int32_t size = got >= 8 ? ReadBE32(lead + 4) : 0;
    ChunkHeaders::Header chunk;
    int64_t last;
    const int64_t film = chunks.FindFilm(size, chunk, last);
    if (film < 0) return Refuse(ErrorCode::BadData, 4, "no film chunk", last);
    return HeaderPlace{film, film, 0};
}

}  // namespace

std::string FilmFacts::CodecName() const { return std::string(reinterpret_cast<const char*>(&codec), sizeof codec); }

Result<FilmStream> FilmStream::Open(const std::string& path) {
    const auto refuse = [&](Error error) { return std::move(error).InFile(path); };
    errno = 0;
    FilmStream s;
    s.file_ = File::OpenRead(path);
    if (!s.file_.IsOpen()) {
        Error error = OpenReadError(errno ? errno : EIO);
        error.legacyCode = 1;
        return refuse(std::move(error));
    }
    s.fileSize_ = s.file_.Size();
    if (s.fileSize_ < 0) return refuse(SystemError(ErrorCode::CannotOpen, errno ? errno : EIO));
    if (s.fileSize_ > std::numeric_limits<int32_t>::max())
        return refuse(Refuse(ErrorCode::TooLarge, 1, "the stream is 2 GiB or larger"));

    const ChunkHeaders chunks(s.file_, s.fileSize_, s.cutShort_);
    uint8_t header[kHeaderBytes] = {};
    const Result<HeaderPlace> place = FindHeader(s.file_, chunks, s.fileSize_, header);
    if (!place) return refuse(place.error());
    if (place->shift == 0) s.file_.ReadAt(place->headerOffset, header, sizeof header);
    const auto field = [&](std::size_t at) { return header + at - place->shift; };
    const int64_t headerAt = place->headerOffset;

    // A bare header's own leading "FHDR" stands where the subtype would.
    if (LoadWord(field(kFilmSubtypeAt), 0) != kFhdrTag)
        return refuse(Refuse(ErrorCode::BadData, 5, "the film chunk is not a film header", headerAt));
    s.facts_.codec = LoadWord(field(kFilmCodecAt), 0);
    if (s.facts_.codec != kCvidCodec && s.facts_.codec != kRawCodec)
        return refuse(Refuse(ErrorCode::Unsupported, 6, "the codec is neither cvid nor raw", headerAt));
    s.facts_.height = ReadBE32(field(kFilmHeightAt));
    s.facts_.width = ReadBE32(field(kFilmWidthAt));
    s.facts_.frameCount = ReadBE32(field(kFilmFrameCountAt));
    s.playback_.frameLimit = s.facts_.frameCount;
    if (s.facts_.width <= 0 || s.facts_.height <= 0)
        return refuse(Refuse(ErrorCode::BadData, 7, "the picture has no pixels", headerAt));
    if (s.facts_.width > kFilmSideLimit || s.facts_.height > kFilmSideLimit)
        return refuse(Refuse(ErrorCode::TooLarge, 7,
                             "the picture of " + std::to_string(s.facts_.width) + " x " +
                                 std::to_string(s.facts_.height) + " is larger than 4096 x 4096",
                             headerAt));
    Result<Picture> picture = Picture::Allocate(s.facts_.width, s.facts_.height, PixelOrder::RedHigh);
    if (!picture) {
        Error error = std::move(picture).error();
        error.legacyCode = 7;
        return refuse(std::move(error));
    }
    s.picture_ = std::move(picture).value();
    std::fill_n(s.picture_.pixels(), s.picture_.pixelCount(), 0u);
    s.startOffset_ = place->startOffset;
    s.offset_ = s.startOffset_;

    if (Status first = s.Next(); !first) {
        Error error = std::move(first).error();
        error.cause = "the first frame cannot be decoded: " + error.cause;
        error.legacyCode = 7;
        return refuse(std::move(error));
    }
    if (!s.paused_ && !s.decoder_.drewBlocks())
        return refuse(Refuse(ErrorCode::BadData, 7, "the first frame draws no pixel", s.offset_));
    return s;
}

Status FilmStream::Next() {
    paused_ = false;
    const ChunkHeaders chunks(file_, fileSize_, cutShort_);
    // Step over the chunk last examined (its tag does not matter), then walk on.
    int64_t offset = offset_;
    ChunkHeaders::Header header;
    bool found = false;
    if (chunks.Read(offset, header)) {
        offset = chunks.After(offset, header.size);
        if (offset >= 0) {
            const ChunkHeaders::ScanEnd end = chunks.ScanForward(offset, header);
            if (end == ChunkHeaders::ScanEnd::Pause) {
                // Stays on the stream header, so the next call steps over it.
                offset_ = offset;
                paused_ = true;
                return {};
            }
            found = end == ChunkHeaders::ScanEnd::Film;
        }
    }
    if (!found) {
        int64_t last;
        offset = chunks.FindFilm(startOffset_, header, last);
        if (offset < 0) {
            offset_ = last;
            return Refuse(ErrorCode::BadData, 2, "no film chunk, even from the start", last);
        }
    }
    offset_ = offset;
    return DecodeFilmChunk(offset, static_cast<uint32_t>(header.size));
}

// Reads the film chunk at `offset` and decodes it when it is a frame.
Status FilmStream::DecodeFilmChunk(int64_t offset, uint32_t size) {
    if (size > kFilmChunkLimit) return Refuse(ErrorCode::TooLarge, 3, "the film chunk is over 1,000,000 bytes", offset);
    // Only bytes actually read count: the fixed fields of a short chunk read as 0.
    const std::size_t capacity = std::max<std::size_t>(size, kFrameDataAt);
    std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[capacity]);
    if (!chunk) return Refuse(ErrorCode::OutOfMemory, 3, "not enough memory for the film chunk", offset);
    std::memset(chunk.get(), 0, kFrameDataAt);
    const int64_t wanted = std::min<int64_t>(size, fileSize_ - offset);
    const int64_t got = std::max<int64_t>(file_.ReadAt(offset, chunk.get(), static_cast<std::size_t>(wanted)), 0);

    if (got < static_cast<int64_t>(kFrameDurationAt) || LoadWord(chunk.get(), kFilmSubtypeAt) != kFrmeTag)
        return Refuse(ErrorCode::NotThisKind, 4, "the film chunk is not a frame", offset);
    frameDuration_ = ReadBE32(chunk.get() + kFrameDurationAt);
    frameTime_ = static_cast<uint32_t>(ReadBE32(chunk.get() + kChunkTimeAt));
    playback_.delay = frameDuration_;
    // The frame size counts the Cinepak data from offset 28, which ends with the chunk.
    const int64_t dataBytes = std::max<int64_t>(got - static_cast<int64_t>(kFrameDataAt), 0);
    const int64_t length = std::clamp<int64_t>(ReadBE32(chunk.get() + kFrameSizeAt), 0, dataBytes);
    Status decoded = decoder_.DecodeFrame(chunk.get() + kFrameDataAt, static_cast<std::size_t>(length),
                                          picture_.pixels(), picture_.width(), picture_.height());
    if (!decoded) return std::move(decoded).error().AtOffset(offset);
    return decoded;
}

}  // namespace tarnwick
