/*
 * Assembles Cinepak frames from the inside out and, in the other direction, pulls the frames out
 * of a film file. Chunks go into strips and strips into a frame; each level measures the finished
 * bytes below it to fill in its own size field, so the inner parts have to be complete first.
 */
#include "stream/cinepak_frames.h"

#include <cstring>

#include "core/bytes.h"

namespace tarnwick::testing {

Bytes Be16(uint16_t value) {
    return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

Bytes Be32(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes CvidChunk(uint16_t id, const Bytes& payload) {
    return Join({Be16(id), Be16(static_cast<uint16_t>(payload.size() + 4)), payload});
}

Bytes CvidStrip(uint16_t bottom, uint16_t right, std::initializer_list<Bytes> chunks, uint16_t top,
                uint16_t left) {
    const Bytes body = Join(chunks);
    // The stored order is top, left, bottom, right, unlike the parameters, where top and left come
    // last so that they can default to 0.
    return Join({Be16(0x1000), Be16(static_cast<uint16_t>(body.size() + 12)), Be16(top), Be16(left),
                 Be16(bottom), Be16(right), body});
}

Bytes CvidFrame(uint16_t strips, std::initializer_list<Bytes> parts) {
    const Bytes body = Join(parts);
    const Bytes size = Be32(static_cast<uint32_t>(body.size() + 10));
    // The size keeps its low 24 bits behind a zero byte; an empty frame starts 00 00 00 0A. The
    // strip count is written as given, not counted from the parts, so a test can announce strips
    // that are not there.
    return Join({{0, size[1], size[2], size[3]}, Be16(0), Be16(0), Be16(strips), body});
}

Bytes ColourEntry(uint8_t y0, uint8_t y1, uint8_t y2, uint8_t y3, int8_t u, int8_t v) {
    return {y0, y1, y2, y3, static_cast<uint8_t>(u), static_cast<uint8_t>(v)};
}

Bytes GreyEntry(uint8_t y0, uint8_t y1, uint8_t y2, uint8_t y3) {
    return {y0, y1, y2, y3};
}

std::vector<Bytes> FilmFrames(const Bytes& file) {
    std::vector<Bytes> frames;
    std::size_t offset = 0;
    while (offset + 8 <= file.size()) {
        const uint8_t* chunk = file.data() + offset;
        const int64_t size = ReadBE32(chunk + 4);
        // A size of zero would leave the offset where it is and loop forever.
        if (size <= 0) break;
        const std::size_t available = std::min<std::size_t>(size, file.size() - offset);
        const bool film = std::memcmp(chunk, "FILM", 4) == 0 || std::memcmp(chunk, "EZFL", 4) == 0;
        if (available >= 28 && film &&
            std::memcmp(chunk + 16, "FRME", 4) == 0) {
            const int64_t frameSize = ReadBE32(chunk + 24);
            // A chunk cut off by the end of the file still yields the bytes it has, and a frame
            // size of zero or less yields an empty frame.
            const std::size_t length =
                std::min<std::size_t>(frameSize > 0 ? frameSize : 0, available - 28);
            frames.emplace_back(chunk + 28, chunk + 28 + length);
        }
        offset += static_cast<std::size_t>(size);
    }
    return frames;
}

}  // namespace tarnwick::testing
