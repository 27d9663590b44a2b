/*
 * Builds the byte sequences that stream tests feed to readers: SANM subtypes, a standalone ANIM
 * file, and a picture cut into two JOIN pieces. The SANM builders assemble their own fields and go
 * through SanmChunk for the common prefix, while the ANIM file gets its framing from AnimChunk and
 * carries no time or channel. Slide splits whatever bytes it is given, such as SolidImag's,
 * without looking inside them.
 */
#include "stream/animation_builder.h"

#include <algorithm>

#include "formats/cel_builder.h"

namespace tarnwick::testing {

Bytes SanmChunk(uint32_t time, uint32_t channel, std::string_view subtype, const Bytes& fields) {
    return StreamChunk("SANM", Join({Be32(time), Be32(channel), Tag(subtype), fields}));
}

// Negative arguments go out as two's complement: an fps of -1 becomes FF FF FF FF.
Bytes SanmHeader(uint32_t time, uint32_t channel, int32_t frames, int32_t fps) {
    return SanmChunk(time, channel, "AHDR",
                     Join({Be32(0), Be32(3), Be32(static_cast<uint32_t>(frames)), Be32(static_cast<uint32_t>(fps))}));
}

Bytes SanmCcb(uint32_t time, uint32_t channel, int32_t width) {
    Bytes words;
    // Word 13 holds depth and the uncoded flag, word 15 the width, word 16 the height. AnimFile
    // writes the same layout behind one extra zero word.
    const uint32_t values[17] = {kPreambleInCcb, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 static_cast<uint32_t>(DepthCode(16)) | kUncoded, 0,
                                 static_cast<uint32_t>(width), 1};
    for (uint32_t v : values) words = Join({words, Be32(v)});
    return SanmChunk(time, channel, "ACCB", words);
}

Bytes SanmFrameChunk(uint32_t time, uint32_t channel, uint16_t colour, uint32_t duration, int32_t width) {
    Bytes pixels;
    // At least four pixels go out, high byte first: width 1 with 0x7C00 gives 7C 00 and six zero
    // bytes.
    for (int32_t i = 0; i < std::max(width, 4); ++i)
        pixels = Join({pixels, {static_cast<uint8_t>(i < width ? colour >> 8 : 0), static_cast<uint8_t>(i < width ? colour : 0)}});
    return SanmChunk(time, channel, "FRME", Join({Be32(duration), StreamChunk("PDAT", pixels)}));
}

namespace {

Bytes AnimChunk(const char* tag, const Bytes& body) {
    Bytes out;
    AppendTag(out, tag);
    // The size counts the tag and itself, so an 8-byte body is announced as 16.
    AppendBE32(out, static_cast<uint32_t>(8 + body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace

Bytes AnimFile(uint32_t width, uint32_t height, int frames) {
    Bytes ccb;
    AppendBE32(ccb, 0);
    AppendBE32(ccb, kPreambleInCcb);
    for (int i = 1; i < 13; ++i) AppendBE32(ccb, 0);
    for (uint32_t v : {DepthCode(8), 0u, width, height}) AppendBE32(ccb, v);
    Bytes out = Join({AnimChunk("ANIM", Join({Be32(0), Be32(1), Be32(3), Be32(1), Be32(0), Be32(0)})),
                      AnimChunk("CCB ", ccb)});
    const Bytes pdat = AnimChunk("PDAT", Bytes(8, 0));
    for (int i = 0; i < frames; ++i) out.insert(out.end(), pdat.begin(), pdat.end());
    return out;
}

Bytes SolidImag(uint16_t colour) {
    // The 28 covers the seven words from the tag on, the 16 covers PDAT's 8-byte header and four
    // 2-byte pixels. Both hold for 2 x 2 only.
    Bytes out = Join({Tag("IMAG"), Be32(28), Be32(2), Be32(2), Be32(4), Be32(0x10030100), Be32(0x00000100), Tag("PDAT"),
                      Be32(16)});
    for (int i = 0; i < 4; ++i) out = Join({out, {static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour)}});
    return out;
}

Bytes Slide(uint32_t time, const Bytes& imag) {
    // An odd size leaves the extra byte in the second piece; 44 bytes split into 22 and 22.
    const std::size_t half = imag.size() / 2;
    const Bytes first(imag.begin(), imag.begin() + static_cast<std::ptrdiff_t>(half));
    const Bytes rest(imag.begin() + static_cast<std::ptrdiff_t>(half), imag.end());
    // The header piece announces the whole picture's size as well as its own share, so the two
    // shares must add up to it.
    return Join({StreamChunk("JOIN", Join({Be32(time), Be32(0), Tag("IMAG"), Tag("JHDR"), Be32(static_cast<uint32_t>(imag.size())),
                                           Be32(0), Be32(0), Be32(static_cast<uint32_t>(first.size())), first})),
                 StreamChunk("FILL", Bytes(4, 0)),
                 StreamChunk("JOIN", Join({Be32(time), Be32(0), Tag("IMAG"), Tag("JDAT"), Be32(static_cast<uint32_t>(rest.size())), rest}))});
}

}  // namespace tarnwick::testing
