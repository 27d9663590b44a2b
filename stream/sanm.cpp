#include "stream/sanm.h"

#include <algorithm>
#include <string>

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

void AppendBE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

SanmChannel& ChannelOf(std::vector<SanmChannel>& channels, uint32_t channel) {
    for (SanmChannel& c : channels)
        if (c.channel == channel) return c;
    channels.push_back({});
    channels.back().channel = channel;
    return channels.back();
}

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
    std::vector<SanmChannel> pending;  // channels with a header or block but no frame yet
    std::vector<std::pair<uint32_t, std::size_t>> ccbOfChannel;
    ChunkWalker walker(source);
    std::size_t frames = 0;
    while (const std::optional<StreamChunk> chunk = walker.Next()) {
        if (chunk->type != kSanmTag || !chunk->Whole()) continue;
        if (chunk->subtype == kHeaderTag || chunk->subtype == kCcbTag) {
            Result<std::vector<uint8_t>> body = walker.ReadBody(*chunk, kChunkCommonBytes, 4 * kCcbWords);
            if (!body) continue;  // an oversized or cut header is skipped like an unknown chunk
            const std::vector<uint8_t>& b = *body;
            if (chunk->subtype == kHeaderTag && b.size() >= 16) {
                SanmChannel& c = ChannelOf(pending, chunk->channel);
                c.declaredFrames = ReadBE32(b.data() + 8);
                c.framesPerSecond = ReadBE32(b.data() + 12);
            } else if (chunk->subtype == kCcbTag && b.size() == 4 * kCcbWords) {
                std::array<uint32_t, kCcbWords> words{};
                for (uint32_t i = 0; i < kCcbWords; ++i) words[i] = static_cast<uint32_t>(ReadBE32(b.data() + 4 * i));
                stream.ccbs.push_back(words);
                std::erase_if(ccbOfChannel, [&](const auto& p) { return p.first == chunk->channel; });
                ccbOfChannel.emplace_back(chunk->channel, stream.ccbs.size() - 1);
            }
            continue;
        }
        if (chunk->subtype != kFrameTag || chunk->size < kFrameCelAt) continue;
        const auto ccb = std::find_if(ccbOfChannel.begin(), ccbOfChannel.end(),
                                      [&](const auto& p) { return p.first == chunk->channel; });
        if (ccb == ccbOfChannel.end()) continue;  // a frame without a control block is undefined
        if (frames == kSanmFrameLimit)
            return MakeError(ErrorCode::TooLarge, "more than " + std::to_string(kSanmFrameLimit) + " frames")
                .AtOffset(chunk->offset);
        uint8_t duration[4];
        Result<std::size_t> got = source.ReadAt(chunk->offset + kChunkCommonBytes, duration, 4);
        if (!got) return std::move(got).error().AtOffset(chunk->offset);
        if (*got != 4) return MakeError(ErrorCode::CannotOpen, "the stream ends early").AtOffset(chunk->offset);
        SanmChannel* channel = nullptr;
        for (SanmChannel& c : stream.channels)
            if (c.channel == chunk->channel) channel = &c;
        if (!channel) {
            if (stream.channels.size() == kSanmChannelLimit)
                return MakeError(ErrorCode::TooLarge, "too many animation channels").AtOffset(chunk->offset);
            stream.channels.push_back(ChannelOf(pending, chunk->channel));
            channel = &stream.channels.back();
        }
        channel->frames.push_back({chunk->time, static_cast<uint32_t>(std::max(0, ReadBE32(duration))),
                                   chunk->offset + kFrameCelAt, chunk->size - kFrameCelAt, ccb->second});
        ++frames;
    }
    if (frames == 0) return MakeError(ErrorCode::NotThisKind, "no streamed animation frames");
    for (SanmChannel& c : stream.channels) FillDurations(c);
    const auto& first = stream.ccbs[stream.channels.front().frames.front().ccb];
    stream.width = static_cast<int32_t>(first[15]);
    stream.height = static_cast<int32_t>(first[16]);
    return stream;
}

Result<FileImage> SanmFrameCel(ByteSource& source, const SanmStream& stream, const SanmFrame& frame) {
    if (frame.celSize > kFrameCelLimit) return MakeError(ErrorCode::TooLarge, "the frame is too large").AtOffset(frame.celAt);
    std::vector<uint8_t> head;
    const uint32_t tag = kCelCcbTag;
    head.insert(head.end(), reinterpret_cast<const uint8_t*>(&tag), reinterpret_cast<const uint8_t*>(&tag) + 4);
    AppendBE32(head, 12 + 4 * kCcbWords);
    AppendBE32(head, 0);  // version
    for (uint32_t word : stream.ccbs[frame.ccb]) AppendBE32(head, word);
    FileImage cel;
    cel.size = static_cast<int64_t>(head.size()) + frame.celSize;
    cel.bytes.reset(new uint8_t[static_cast<std::size_t>(cel.size + kFileImageSlack)]());
    std::copy(head.begin(), head.end(), cel.bytes.get());
    Result<std::size_t> got = source.ReadAt(frame.celAt, cel.bytes.get() + head.size(), frame.celSize);
    if (!got) return std::move(got).error().AtOffset(frame.celAt);
    if (*got != frame.celSize) return MakeError(ErrorCode::CannotOpen, "the stream ends early").AtOffset(frame.celAt);
    return cel;
}

}  // namespace tarnwick
