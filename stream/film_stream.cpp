#include "stream/film_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "core/bytes.h"
#include "stream/film_layout.h"

namespace tarnwick {
namespace {

constexpr uint32_t kShdrTag = MakeTag("SHDR");

Error Refuse(ErrorCode code, int legacyCode, std::string cause, int64_t offset = -1) {
    return MakeError(code, std::move(cause), legacyCode).AtOffset(offset);
}

}  // namespace

Result<FilmStream> FilmStream::Open(const std::string& path) {
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    if (!source) return std::move(source).error();
    return Open(std::move(source).value());
}

Result<FilmStream> FilmStream::Open(std::shared_ptr<ByteSource> source) {
    const std::string name = source->Name();
    const auto refuse = [&](Error error) { return std::move(error).InFile(name); };
    if (source->Size() > std::numeric_limits<int32_t>::max())
        return refuse(Refuse(ErrorCode::TooLarge, 1, "the stream is 2 GiB or larger"));
    FilmStream s;
    s.source_ = std::move(source);
    Result<FoundFilmHeader> header = FindFilmHeader(*s.source_, s.cutShort_);
    if (!header) return refuse(std::move(header).error());
    s.facts_ = header->facts;
    if (s.facts_.width <= 0 || s.facts_.height <= 0)
        return refuse(Refuse(ErrorCode::BadData, 7, "the picture has no pixels", header->offset));
    if (s.facts_.width > kFilmSideLimit || s.facts_.height > kFilmSideLimit)
        return refuse(Refuse(ErrorCode::TooLarge, 7,
                             "the picture of " + std::to_string(s.facts_.width) + " x " +
                                 std::to_string(s.facts_.height) + " is larger than 4096 x 4096",
                             header->offset));
    Result<Picture> picture = Picture::Allocate(s.facts_.width, s.facts_.height, PixelOrder::RedHigh);
    if (!picture) {
        Error error = std::move(picture).error();
        error.legacyCode = 7;
        return refuse(std::move(error));
    }
    s.picture_ = std::move(picture).value();
    std::fill_n(s.picture_.pixels(), s.picture_.pixelCount(), 0u);
    s.startOffset_ = s.offset_ = header->walkFrom;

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

void FilmStream::NoteCut(const ChunkWalker& walk) {
    // A chunk reaching past the end ends a walk as the end of the file does.
    if (walk.end() == WalkEnd::BadSize && !cutShort_) cutShort_ = walk.cutShort();
}

Status FilmStream::Next() {
    paused_ = false;
    frameRead_ = false;
    // Steps over the chunk last examined (its tag does not matter), then walks on to a film
    // chunk or a stream header.
    ChunkWalker walk = ChunkWalker::After(*source_, offset_);
    while (const std::optional<StreamChunk> chunk = walk.Next()) {
        if (chunk->type == kShdrTag) {
            // Stays on the stream header, so the next call steps over it.
            offset_ = chunk->offset;
            paused_ = true;
            return {};
        }
        if (IsFilmChunk(chunk->type)) {
            offset_ = chunk->offset;
            return DecodeFilmChunk(*chunk);
        }
    }
    NoteCut(walk);
    // At the end, over again from the start; this search takes every size field as a size.
    ChunkWalker wrap(*source_, startOffset_, ChunkWalker::Realign::Never);
    int64_t last = startOffset_;
    while (const std::optional<StreamChunk> chunk = wrap.Next()) {
        last = chunk->offset;
        if (IsFilmChunk(chunk->type)) {
            offset_ = chunk->offset;
            return DecodeFilmChunk(*chunk);
        }
    }
    NoteCut(wrap);
    offset_ = last;
    return Refuse(ErrorCode::BadData, 2, "no film chunk, even from the start", last);
}

// Reads the film chunk and decodes it when it is a frame.
Status FilmStream::DecodeFilmChunk(const StreamChunk& film) {
    const int64_t offset = film.offset;
    if (film.size > kFilmChunkLimit) return Refuse(ErrorCode::TooLarge, 3, "the film chunk is over 1,000,000 bytes", offset);
    // Only bytes actually read count: the fixed fields of a short chunk read as 0.
    const std::size_t capacity = std::max<std::size_t>(film.held, kFrameDataAt);
    std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[capacity]);
    if (!chunk) return Refuse(ErrorCode::OutOfMemory, 3, "not enough memory for the film chunk", offset);
    std::memset(chunk.get(), 0, kFrameDataAt);
    Result<std::size_t> read = source_->ReadAt(offset, chunk.get(), film.held);
    const int64_t got = read ? static_cast<int64_t>(*read) : 0;

    if (got < static_cast<int64_t>(kFrameDurationAt) || LoadWord(chunk.get(), kFilmSubtypeAt) != kFrmeTag)
        return Refuse(ErrorCode::NotThisKind, 4, "the film chunk is not a frame", offset);
    frameDuration_ = ReadBE32(chunk.get() + kFrameDurationAt);
    frameTime_ = static_cast<uint32_t>(ReadBE32(chunk.get() + kChunkTimeAt));
    frameRead_ = true;
    // The frame size counts the Cinepak data from offset 28, which ends with the chunk.
    const int64_t dataBytes = std::max<int64_t>(got - static_cast<int64_t>(kFrameDataAt), 0);
    const int64_t length = std::clamp<int64_t>(ReadBE32(chunk.get() + kFrameSizeAt), 0, dataBytes);
    Status decoded = decoder_.DecodeFrame(chunk.get() + kFrameDataAt, static_cast<std::size_t>(length),
                                          picture_.pixels(), picture_.width(), picture_.height());
    if (!decoded) return std::move(decoded).error().AtOffset(offset);
    return decoded;
}

}  // namespace tarnwick
