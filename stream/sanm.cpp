/*
 * Indexes the streamed animations of a source in one walk, and rebuilds any single frame as a cel
 * file in memory. ReadSanm keeps a state per channel: header and control block chunks update it,
 * and each frame chunk is recorded with the control block in force at that moment. Missing
 * durations are filled in after the walk. SanmFrameCel later joins a frame's control block to its
 * cel data, so it needs the source and the SanmStream that the frame came from.
 */
#include "stream/sanm.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/bytes.h"
#include "stream/chunk_walker.h"

namespace tarnwick {
namespace {

constexpr uint32_t kSanmTag = MakeTag("SANM");
constexpr uint32_t kHeaderTag = MakeTag("AHDR");
constexpr uint32_t kCcbTag = MakeTag("ACCB");
constexpr uint32_t kFrameTag = MakeTag("FRME");
constexpr uint32_t kCelCcbTag = MakeTag("CCB ");
constexpr uint32_t kFrameCelAt = kChunkCommonBytes + 4;  // after the duration
constexpr uint32_t kCcbWords = 17;
constexpr uint32_t kFrameCelLimit = 16'000'000;

// What a channel has sent so far: its header's fields, its control block in force, and
// where its frames go once the first one comes.
struct ChannelState {
    SanmChannel header;
    std::optional<std::size_t> ccb;     // into SanmStream::ccbs
    std::optional<std::size_t> framed;  // into SanmStream::channels
};

// Replaces durations of 0, and runs only after the walk because it looks at the following frame. A
// frame at time 100 followed by one at 112 gets 12. The last frame, or one whose successor is not
// later, falls back on the channel's declared rate; without a positive rate it stays 0.
void FillDurations(SanmChannel& channel) {
    for (std::size_t i = 0; i < channel.frames.size(); ++i) {
        SanmFrame& frame = channel.frames[i];
        if (frame.duration != 0) continue;
        if (i + 1 < channel.frames.size() && channel.frames[i + 1].time > frame.time)
            frame.duration = channel.frames[i + 1].time - frame.time;
        else if (channel.framesPerSecond > 0)
            frame.duration = static_cast<uint32_t>(kStreamTicksPerSecond / channel.framesPerSecond + 0.5);
    }
}

}  // namespace

std::size_t SanmStream::FrameCount() const {
    std::size_t count = 0;
    for (const SanmChannel& c : channels) count += c.frames.size();
    return count;
}

Result<SanmStream> ReadSanm(ByteSource& source) {
    SanmStream stream;
    // Every channel met, framed or not, found by its number; no more of them than a stream
    // may have, so that a file of header chunks on ever new channels costs nothing more.
    std::unordered_map<uint32_t, ChannelState> channels;
    const auto stateOf = [&](const StreamChunk& chunk) -> Result<ChannelState*> {
        // Looked up before the limit is tested, so a channel already known is still served when
        // the table is full.
        if (const auto found = channels.find(chunk.channel); found != channels.end()) return &found->second;
        if (channels.size() == kSanmChannelLimit)
            return MakeError(ErrorCode::TooLarge,
                             std::to_string(kSanmChannelLimit + 1) + " animation channels, more than are read")
                .AtOffset(chunk.offset);
        ChannelState& state = channels[chunk.channel];
        state.header.channel = chunk.channel;
        return &state;
    };
    ChunkWalker walker(source);
    std::size_t frames = 0;
    while (const std::optional<StreamChunk> chunk = walker.Next()) {
        if (chunk->type != kSanmTag || !chunk->Whole()) continue;
        if (chunk->subtype == kHeaderTag || chunk->subtype == kCcbTag) {
            Result<std::vector<uint8_t>> body = walker.ReadBody(*chunk, kChunkCommonBytes, 4 * kCcbWords);
            if (!body) continue;  // an oversized or cut header is skipped like an unknown chunk
            const std::vector<uint8_t>& b = *body;
            // The fields read below end at byte 16, so a shorter body is passed over. A control
            // block must be exactly 68 bytes, its 17 words.
            const bool header = chunk->subtype == kHeaderTag && b.size() >= 16;
            const bool ccb = chunk->subtype == kCcbTag && b.size() == 4 * kCcbWords;
            if (!header && !ccb) continue;
            Result<ChannelState*> state = stateOf(*chunk);
            if (!state) return std::move(state).error();
            if (header) {
                (*state)->header.declaredFrames = ReadBE32(b.data() + 8);
                (*state)->header.framesPerSecond = ReadBE32(b.data() + 12);
            } else {
                std::array<uint32_t, kCcbWords> words{};
                for (uint32_t i = 0; i < kCcbWords; ++i) words[i] = static_cast<uint32_t>(ReadBE32(b.data() + 4 * i));
                // Added, never replaced: frames already recorded hold an index into this list and
                // keep the block they were sent under.
                stream.ccbs.push_back(words);
                (*state)->ccb = stream.ccbs.size() - 1;
            }
            continue;
        }
        // A size below the cel's start would wrap in the subtraction further down. A chunk of
        // exactly that size passes and gives a cel of 0 bytes.
        if (chunk->subtype != kFrameTag || chunk->size < kFrameCelAt) continue;
        // Only looks the channel up, so a frame on an unknown channel does not use up one of the
        // allowed channels.
        const auto found = channels.find(chunk->channel);
        // A frame without a control block is undefined.
        if (found == channels.end() || !found->second.ccb) continue;
        ChannelState& state = found->second;
        // The count runs over all channels together, not for each one.
        if (frames == kSanmFrameLimit)
            return MakeError(ErrorCode::TooLarge, "more than " + std::to_string(kSanmFrameLimit) + " frames")
                .AtOffset(chunk->offset);
        uint8_t duration[4];
        Result<std::size_t> got = source.ReadAt(chunk->offset + kChunkCommonBytes, duration, 4);
        if (!got) return std::move(got).error().AtOffset(chunk->offset);
        if (*got != 4) return MakeError(ErrorCode::CannotOpen, "the stream ends early").AtOffset(chunk->offset);
        // A channel enters the result with its first frame, so channels stand in the order of
        // their first frames and none is without one. The header fields are copied at this point,
        // and an index is kept because growing the vector may move its elements.
        if (!state.framed) {
            stream.channels.push_back(state.header);
            state.framed = stream.channels.size() - 1;
        }
        // A negative stored duration becomes 0 and so counts as missing for FillDurations.
        stream.channels[*state.framed].frames.push_back({chunk->time, static_cast<uint32_t>(std::max(0, ReadBE32(duration))),
                                                         chunk->offset + kFrameCelAt, chunk->size - kFrameCelAt, *state.ccb});
        ++frames;
    }
    // Past this check there is at least one channel, and its first frame exists, which the front()
    // calls below rely on.
    if (frames == 0) return MakeError(ErrorCode::NotThisKind, "no streamed animation frames");
    for (SanmChannel& c : stream.channels) FillDurations(c);
    // The stream's size is that of the first listed channel's first frame, from the last two words
    // of its control block; later blocks may differ.
    const auto& first = stream.ccbs[stream.channels.front().frames.front().ccb];
    stream.width = static_cast<int32_t>(first[15]);
    stream.height = static_cast<int32_t>(first[16]);
    stream.cutShort = walker.cutShort();
    return stream;
}

Result<FileImage> SanmFrameCel(ByteSource& source, const SanmStream& stream, const SanmFrame& frame) {
    if (frame.celSize > kFrameCelLimit) return MakeError(ErrorCode::TooLarge, "the frame is too large").AtOffset(frame.celAt);
    const uint32_t tag = kCelCcbTag;
    // The tag's bytes are copied as they lie in memory, while the numbers after it are written
    // big-endian.
    std::vector<uint8_t> head(reinterpret_cast<const uint8_t*>(&tag), reinterpret_cast<const uint8_t*>(&tag) + 4);
    // The size counts the chunk's own tag, size and version: 12 + 68 = 80 bytes, which is also the
    // length of head. With 1000 bytes of cel data the image is 1080 bytes.
    AppendBE32(head, 12 + 4 * kCcbWords);
    AppendBE32(head, 0);  // version
    for (uint32_t word : stream.ccbs[frame.ccb]) AppendBE32(head, word);
    FileImage cel;
    cel.size = static_cast<int64_t>(head.size()) + frame.celSize;
    // The trailing parentheses zero the buffer, so the slack after the data reads as 0; cel.size
    // does not count the slack.
    cel.bytes.reset(new uint8_t[static_cast<std::size_t>(cel.size + kFileImageSlack)]());
    std::copy(head.begin(), head.end(), cel.bytes.get());
    Result<std::size_t> got = source.ReadAt(frame.celAt, cel.bytes.get() + head.size(), frame.celSize);
    if (!got) return std::move(got).error().AtOffset(frame.celAt);
    if (*got != frame.celSize) return MakeError(ErrorCode::CannotOpen, "the stream ends early").AtOffset(frame.celAt);
    return cel;
}

}  // namespace tarnwick
