/*
 * Builds 3DO stream files in memory for tests: one function cuts a clip into its Cinepak frames,
 * and the other wraps such frames in "FILM" chunks behind a header chunk. Nothing is checked on
 * the way out, so a test can pair any size or frame count with any frames.
 */
#include "film_builder.h"

#include "archive/big_builder.h"

namespace tarnwick::testing {

namespace {

void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<std::vector<uint8_t>> SplitCinepakClip(const std::vector<uint8_t>& clip) {
    std::vector<std::vector<uint8_t>> frames;
    for (std::size_t at = 0; at + 4 <= clip.size();) {
        // The 24-bit length after the first byte has its high byte first: 00 01 2C gives 300. It
        // counts the frame's own header, so adding it to `at` lands on the next frame.
        const std::size_t length = std::size_t{clip[at + 1]} << 16 | std::size_t{clip[at + 2]} << 8 | clip[at + 3];
        // A zero length would never advance. A bad length or cut-off frame ends the split, keeping
        // the frames found before it.
        if (length < 10 || at + length > clip.size()) break;
        frames.emplace_back(clip.begin() + at, clip.begin() + at + length);
        at += length;
    }
    return frames;
}

std::vector<uint8_t> FilmStream(int32_t width, int32_t height, int32_t frameCount,
                                const std::vector<FilmFrame>& frames) {
    std::vector<uint8_t> out;
    PutTag(out, "FILM");
    // Eleven four-byte fields make up this chunk, tag and size included. The height goes before
    // the width.
    PutBE32(out, 44);
    PutBE32(out, 0);
    PutBE32(out, 0);
    PutTag(out, "FHDR");
    PutBE32(out, 0);
    PutTag(out, "cvid");
    PutBE32(out, static_cast<uint32_t>(height));
    PutBE32(out, static_cast<uint32_t>(width));
    PutBE32(out, 0);
    PutBE32(out, static_cast<uint32_t>(frameCount));
    for (const FilmFrame& frame : frames) {
        if (frame.cinepak.empty()) {
            PutTag(out, "SHDR");
            // Tag and size alone; the frame's duration is not used.
            PutBE32(out, 8);
            continue;
        }
        const auto length = static_cast<uint32_t>(frame.cinepak.size());
        PutTag(out, "FILM");
        // Seven four-byte fields precede the data: a 100-byte frame gives 128 here and 108 in the
        // inner size.
        PutBE32(out, 28 + length);
        PutBE32(out, 0);
        PutBE32(out, 0);
        PutTag(out, "FRME");
        PutBE32(out, static_cast<uint32_t>(frame.duration));
        PutBE32(out, length + 8);
        out.insert(out.end(), frame.cinepak.begin(), frame.cinepak.end());
    }
    return out;
}

}  // namespace tarnwick::testing
