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

}  // namespace

double FilmIndex::FramesPerSecond() const {
    if (frames.size() < 2 || frames.back().time <= frames.front().time) return 0.0;
    return static_cast<double>(frames.size() - 1) * kStreamTicksPerSecond /
           (frames.back().time - frames.front().time);
}

Result<FilmIndex> IndexFilm(File& file, int64_t fileSize) {
    FilmIndex index;
    bool haveHeader = false;
    ChunkWalker walker(file, fileSize);
    while (const std::optional<StreamChunk> chunk = walker.Next()) {
        if (chunk->type != kFilmTag) continue;
        if (chunk->subtype == kFhdrTag && !haveHeader) {
            auto body = walker.ReadBody(*chunk, 0, 4096);
            if (!body) return std::move(body).error();
            if (body->size() < kFilmHeaderFieldBytes)
                return MakeError(ErrorCode::BadData, "the film header is too short").AtOffset(chunk->offset);
            index.codec = LoadWord(body->data(), kFilmCodecAt);
            index.height = ReadBE32(body->data() + kFilmHeightAt);
            index.width = ReadBE32(body->data() + kFilmWidthAt);
            index.headerFrames = ReadBE32(body->data() + kFilmFrameCountAt);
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
