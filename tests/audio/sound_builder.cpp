/*
 * Builds stream chunks and AIFF data in memory, so a test can set the fields it cares about and
 * give the rest fixed values. Stream pieces go through TimedChunk, which puts time, channel and
 * subtype ahead of the fields; AIFF pieces go through AiffChunk, including the outer FORM. The
 * functions share no state and check nothing, so a caller can join their results in any order,
 * malformed sequences included.
 */
#include "audio/sound_builder.h"

#include "stream/stream_builder.h"

namespace tarnwick::testing {

Bytes TimedChunk(std::string_view tag, uint32_t time, uint32_t channel, std::string_view subtype,
                 const Bytes& fields) {
    return StreamChunk(tag, Join({Be32(time), Be32(channel), Tag(subtype), fields}));
}

Bytes SoundHeader(uint32_t rate, uint32_t channels, uint32_t bits, std::string_view compression, uint32_t channel) {
    // An empty compression still fills its slot, with a zero word, so the words after it stay in
    // place.
    const Bytes compressionTag = compression.empty() ? Be32(0) : Tag(compression);
    return TimedChunk("SNDS", 0, channel, "SHDR",
                      Join({Be32(0), Be32(8), Be32(0x7500), Be32(0x4000), Be32(0), Be32(bits), Be32(rate),
                            Be32(channels), compressionTag, Be32(2), Be32(0)}));
}

Bytes SampleChunk(uint32_t time, const Bytes& samples, uint32_t channel, int64_t claimed) {
    // The 64-bit parameter leaves room for a negative "not given" beside the full unsigned range:
    // 0xFFFFFFF0 is a real claim, -1 means the true size.
    const auto count = static_cast<uint32_t>(claimed < 0 ? static_cast<int64_t>(samples.size()) : claimed);
    return TimedChunk("SNDS", time, channel, "SSMP", Join({Be32(count), samples}));
}

Bytes TimedFrame(uint32_t time, const Bytes& cinepak) {
    return TimedChunk("FILM", time, 0, "FRME",
                      Join({Be32(8), Be32(static_cast<uint32_t>(cinepak.size())), cinepak}));
}

Bytes Extended(uint32_t value) {
    // Zero has no set bit, so the search below would never stop at one.
    if (value == 0) return Bytes(10, 0);
    int top = 31;
    while (!(value >> top & 1)) --top;
    // Moves the highest set bit to bit 63, since this format stores the leading 1. For 22050, top
    // is 14, the exponent 16397, and the bytes are 40 0D AC 44 and six zeros.
    const uint64_t mantissa = uint64_t{value} << (63 - top);
    Bytes out = Be16(static_cast<uint16_t>(16383 + top));
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(mantissa >> shift));
    return out;
}

Bytes AiffChunk(std::string_view tag, const Bytes& payload) {
    return Join({Tag(tag), Be32(static_cast<uint32_t>(payload.size())), payload});
}

Bytes AiffFile(std::string_view form, std::initializer_list<Bytes> chunks) {
    Bytes body = Tag(form);
    for (const Bytes& chunk : chunks) body.insert(body.end(), chunk.begin(), chunk.end());
    return AiffChunk("FORM", body);
}

Bytes CommChunk(uint16_t channels, uint32_t frames, uint16_t bits, const Bytes& rate, std::string_view compression) {
    Bytes fields = Join({Be16(channels), Be32(frames), Be16(bits), rate});
    // A compression name of one character and its pad byte keep the chunk even.
    if (!compression.empty()) fields = Join({fields, Tag(compression), Bytes{1, 'x'}});
    return AiffChunk("COMM", fields);
}

Bytes SsndChunk(const Bytes& samples) {
    Bytes chunk = AiffChunk("SSND", Join({Be32(0), Be32(0), samples}));
    // Padding after the size was taken keeps it out of the size field: 3 bytes give a size of 11.
    if (samples.size() % 2) chunk.push_back(0);
    return chunk;
}

Bytes Pcm16Bytes(const std::vector<int16_t>& samples) {
    Bytes bytes;
    for (int16_t sample : samples) {
        const Bytes word = Be16(static_cast<uint16_t>(sample));
        bytes.insert(bytes.end(), word.begin(), word.end());
    }
    return bytes;
}

Bytes MarkChunk(std::initializer_list<AiffMarker> markers, int count) {
    Bytes fields = Be16(static_cast<uint16_t>(count >= 0 ? count : static_cast<int>(markers.size())));
    for (const AiffMarker& marker : markers) {
        // The name as a Pascal string, padded to an even size.
        Bytes name{static_cast<uint8_t>(marker.name.size())};
        name.insert(name.end(), marker.name.begin(), marker.name.end());
        // The length byte counts towards evenness but not the pad: "ab" becomes 2, 'a', 'b', 0.
        if (name.size() % 2) name.push_back(0);
        fields = Join({fields, Be16(marker.id), Be32(marker.position), name});
    }
    return AiffChunk("MARK", fields);
}

Bytes InstChunk(uint16_t mode, uint16_t begin, uint16_t end) {
    // Base note 60, no detune, the whole keyboard and velocity range, no gain; no release loop.
    return AiffChunk("INST", Join({Bytes{60, 0, 0, 127, 1, 127}, Be16(0), Be16(mode), Be16(begin), Be16(end), Be16(0),
                                   Be16(0), Be16(0)}));
}

}  // namespace tarnwick::testing
