/*
 * Builds stream files from the inside out: Cinepak data goes into a frame's fields, those into a
 * film chunk, and that into a plain tagged chunk. The results are plain bytes, so tests can join
 * them in any order or patch single fields to make damaged files.
 */
#include "stream/stream_builder.h"

namespace tarnwick::testing {

Bytes Tag(std::string_view fourChars) { return Bytes(fourChars.begin(), fourChars.end()); }

Bytes StreamChunk(std::string_view tag, const Bytes& payload) {
    // A 12-byte payload gives a size of 20 and an empty one 8, so adding the size to a chunk's
    // offset leads to the next chunk.
    return Join({Tag(tag), Be32(static_cast<uint32_t>(payload.size() + 8)), payload});
}

Bytes FilmChunk(std::string_view subtype, const Bytes& fields, std::string_view tag) {
    // The fields start at byte 20: tag and size take 8 bytes, the zero words 8 and the subtype 4.
    return StreamChunk(tag, Join({Bytes(8, 0), Tag(subtype), fields}));
}

Bytes FilmHeader(int32_t width, int32_t height, int32_t frameCount, std::string_view codec,
                 std::string_view tag) {
    // Height is stored before width, the reverse of the parameter order.
    return FilmChunk("FHDR",
                     Join({Be32(0), Tag(codec), Be32(static_cast<uint32_t>(height)),
                           Be32(static_cast<uint32_t>(width)), Be32(0),
                           Be32(static_cast<uint32_t>(frameCount))}),
                     tag);
}

Bytes BareFilmHeader(int32_t width, int32_t height, int32_t frameCount, uint32_t chunkSizeAt32) {
    return Join({Tag("FHDR"), Be32(0), Tag("cvid"), Be32(static_cast<uint32_t>(height)),
                 Be32(static_cast<uint32_t>(width)), Be32(0), Be32(static_cast<uint32_t>(frameCount)),
                 Tag("CTRL"), Be32(chunkSizeAt32), Bytes(8, 0)});
}

Bytes FilmFrame(const Bytes& cinepak, int32_t duration, std::string_view tag) {
    // The duration lands at byte 20 of the chunk, the data's size at 24 and the data at 28.
    return FilmChunk("FRME",
                     Join({Be32(static_cast<uint32_t>(duration)),
                           Be32(static_cast<uint32_t>(cinepak.size())), cinepak}),
                     tag);
}

namespace {

Bytes SolidFrame(uint16_t width, uint16_t height, uint16_t codebookId, const Bytes& entry) {
    // One index byte for each 4x4 block, so an 8x4 picture needs two. All are zero and pick entry
    // 0, the one entry the codebook chunk supplies.
    const Bytes indices(static_cast<std::size_t>(width / 4) * (height / 4), 0);
    return CvidFrame(1, {CvidStrip(height, width, {CvidChunk(codebookId, entry), CvidChunk(0x3200, indices)})});
}

}  // namespace

Bytes GreyFrame(uint16_t width, uint16_t height, uint8_t level) {
    return SolidFrame(width, height, 0x2600, GreyEntry(level, level, level, level));
}

Bytes ColourFrame(uint16_t width, uint16_t height, uint8_t y, int8_t u, int8_t v) {
    return SolidFrame(width, height, 0x2200, ColourEntry(y, y, y, y, u, v));
}

}  // namespace tarnwick::testing
