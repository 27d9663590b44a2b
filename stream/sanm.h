#pragma once
// Streamed cel animations: "SANM" chunks of a stream file. Each channel sends a header
// ("AHDR": frame count and rate), a control block ("ACCB") and then one "FRME" chunk per
// frame, which carries the frame's pixel-data chunk (and may carry a palette).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/error.h"
#include "core/byte_source.h"
#include "core/file_image.h"

namespace tarnwick {

constexpr std::size_t kSanmFrameLimit = 100'000;
// Channels a stream may send, with frames or only a header or control block.
constexpr std::size_t kSanmChannelLimit = 256;

struct SanmFrame {
    uint32_t time = 0;      // stream time of the chunk
    uint32_t duration = 0;  // stream ticks until the channel's next frame; 0 when unknown
    int64_t celAt = 0;      // the chunks the frame carries, in the file
    uint32_t celSize = 0;
    std::size_t ccb = 0;    // index into SanmStream::ccbs
};

struct SanmChannel {
    uint32_t channel = 0;
    int32_t declaredFrames = 0;  // from the header, as sent
    int32_t framesPerSecond = 0;
    std::vector<SanmFrame> frames;
};

struct SanmStream {
    // Control blocks as sent: flags to PRE1, then width and height (17 words).
    std::vector<std::array<uint32_t, 17>> ccbs;
    std::vector<SanmChannel> channels;  // in the order their first frame comes
    int32_t width = 0;                  // of the first frame's control block
    int32_t height = 0;
    std::optional<Error> cutShort;      // where the walk stopped before the end, and why
    std::size_t FrameCount() const;
};

// Indexes the animation frames of a stream file. NotThisKind when it holds none; the walk
// stops at a chunk that does not fit the file, keeping the frames before it. A frame's
// duration is its own field when set, else the time to the channel's next frame, else
// one second over the header's rate.
Result<SanmStream> ReadSanm(ByteSource& source);

// One frame as a CEL file of its own: its control block, then the chunks it carries.
Result<FileImage> SanmFrameCel(ByteSource& source, const SanmStream& stream, const SanmFrame& frame);

}  // namespace tarnwick
