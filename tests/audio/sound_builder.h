#pragma once
// Hand-made sound chunks of 3DO streams, and AIFF/AIFC files.

#include <cstdint>
#include <string_view>
#include <vector>

#include "stream/cinepak_frames.h"

namespace tarnwick::testing {

// A chunk with the common header: tag, size, stream time, channel, subtype, then `fields`.
Bytes TimedChunk(std::string_view tag, uint32_t time, uint32_t channel, std::string_view subtype,
                 const Bytes& fields);
// The sound header: 16 bytes of playback fields, then the sample description.
Bytes SoundHeader(uint32_t rate, uint32_t channels, uint32_t bits, std::string_view compression,
                  uint32_t channel = 0);
// A sample chunk; `claimed` overrides the byte count field (default: the bytes given).
Bytes SampleChunk(uint32_t time, const Bytes& samples, uint32_t channel = 0, int64_t claimed = -1);
// A film frame chunk at a stream time.
Bytes TimedFrame(uint32_t time, const Bytes& cinepak);

// The 80-bit extended float of a whole number.
Bytes Extended(uint32_t value);
// An AIFF chunk: tag, size of the payload (the header not counted), payload.
Bytes AiffChunk(std::string_view tag, const Bytes& payload);
// An AIFF ("AIFF") or AIFC file of the chunks given.
Bytes AiffFile(std::string_view form, std::initializer_list<Bytes> chunks);
// A COMM chunk; with `compression` non-empty the AIFC form, with its type and a name.
Bytes CommChunk(uint16_t channels, uint32_t frames, uint16_t bits, const Bytes& rate,
                std::string_view compression = {});
// 16-bit samples as the files hold them: big-endian, interleaved as given.
Bytes Pcm16Bytes(const std::vector<int16_t>& samples);
// An SSND chunk: offset 0, block size 0, the bytes (padded to an even size).
Bytes SsndChunk(const Bytes& samples);

struct AiffMarker {
    uint16_t id;
    uint32_t position;
    std::string_view name;
};
// A MARK chunk of the markers; `count` overrides the marker count (default: those given).
Bytes MarkChunk(std::initializer_list<AiffMarker> markers, int count = -1);
// An INST chunk whose sustain loop plays in `mode` between the markers `begin` and `end`.
Bytes InstChunk(uint16_t mode, uint16_t begin, uint16_t end);

}  // namespace tarnwick::testing
