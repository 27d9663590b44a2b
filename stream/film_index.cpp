#include "stream/film_index.h"

#include <cstring>

#include "core/bytes.h"
#include "stream/chunk_walker.h"
#include "stream/film_layout.h"

namespace tarnwick {
namespace {

// A Cinepak frame header: flags, 24-bit length, width, height, strip count.
constexpr std::size_t kCinepakHeaderBytes = 10;
constexpr uint8_t kLeadIn[] = {0xFE, 0x00, 0x00, 0x06, 0x00, 0x00};

// The header's fields from `bytes`, where they stand `shift` bytes earlier than in a film chunk.
void TakeHeader(const uint8_t* bytes, std::size_t shift, FilmIndex& index) {
    index.codec = LoadWord(bytes, kFilmCodecAt - shift);
    index.height = ReadBE32(bytes + kFilmHeightAt - shift);
    index.width = ReadBE32(bytes + kFilmWidthAt - shift);
    index.headerFrames = ReadBE32(bytes + kFilmFrameCountAt - shift);
}

// Where the frames of a film that starts with a bare header begin: 0 when the file does not
// start so, -1 when the header leads nowhere.
int64_t AfterBareHeader(File& file, int64_t fileSize, FilmIndex& index) {
    uint8_t lead[kBareHeaderNextChunkAt + 8] = {};
    if (file.ReadAt(0, lead, sizeof lead) != static_cast<int64_t>(sizeof lead) || LoadWord(lead, 0) != kFhdrTag)
        return 0;
    TakeHeader(lead, kBareHeaderShift, index);
    const int32_t size = ReadBE32(lead + kBareHeaderNextChunkAt + 4);
    const int64_t start = kBareHeaderNextChunkAt + size;
    return size > 0 && start < fileSize ? start : -1;
}

}  // namespace

double FilmIndex::FramesPerSecond() const {
    if (frames.size() < 2 || frames.back().time <= frames.front().time) return 0.0;
    return static_cast<double>(frames.size() - 1) * kStreamTicksPerSecond /
           (frames.back().time - frames.front().time);
}

Result<FilmIndex> IndexFilm(File& file, int64_t fileSize) {
    FilmIndex index;
    const int64_t start = AfterBareHeader(file, fileSize, index);
    if (start < 0)
        return MakeError(ErrorCode::BadData, "no film chunk after the header").AtOffset(kBareHeaderNextChunkAt);
    bool haveHeader = start > 0;
    ChunkWalker walker(file, fileSize, start);
    while (const std::optional<StreamChunk> chunk = walker.Next()) {
        if (!IsFilmChunk(chunk->type)) continue;
        if (chunk->subtype == kFhdrTag && !haveHeader) {
            auto body = walker.ReadBody(*chunk, 0, 4096);
            if (!body) return std::move(body).error();
            if (body->size() < kFilmHeaderFieldBytes)
                return MakeError(ErrorCode::BadData, "the film header is too short").AtOffset(chunk->offset);
            TakeHeader(body->data(), 0, index);
            haveHeader = true;
        } else if (chunk->subtype == kFrmeTag && haveHeader && chunk->size > kFrameDataAt) {
            index.frames.push_back({chunk->offset + kFrameDataAt, chunk->size - kFrameDataAt, chunk->time});
        }
    }
    if (!haveHeader) {
        if (walker.cutShort()) return *walker.cutShort();
        return MakeError(ErrorCode::NotThisKind, "no film in this stream");
    }
    index.cutShort = walker.cutShort();
    return index;
}

Result<FilmIndex> IndexFilm(const std::string& path) {
    return ReadStreamFile(path, [](File& file, int64_t size) { return IndexFilm(file, size); });
}

std::vector<uint8_t> PortableCinepakFrame(std::vector<uint8_t> frame) {
    const std::size_t leadIn = sizeof kLeadIn;
    if (frame.size() < kCinepakHeaderBytes + leadIn ||
        std::memcmp(frame.data() + kCinepakHeaderBytes, kLeadIn, leadIn) != 0)
        return frame;
    frame.erase(frame.begin() + kCinepakHeaderBytes, frame.begin() + kCinepakHeaderBytes + leadIn);
    const std::size_t length = frame.size();
    if (length <= 0xFFFFFF) {
        frame[1] = static_cast<uint8_t>(length >> 16);
        frame[2] = static_cast<uint8_t>(length >> 8);
        frame[3] = static_cast<uint8_t>(length);
    }
    return frame;
}

}  // namespace tarnwick
