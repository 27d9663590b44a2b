/*
 * Collects the sound of one channel from a stream's SNDS chunks. ReadStreamSound walks the chunks
 * in file order: the first header fixes format, channel and decoder, and the sample chunks after
 * it are checked, counted and, when asked, decoded onto the end of the sound. Counting takes the
 * same path but reads only each chunk's byte count, so both modes arrive at the same frame numbers
 * and chunk times. Damage confined to single sample chunks mostly becomes a warning, while a bad
 * first header or a failed read ends the reading.
 */
#include "audio/stream_sound.h"

#include <algorithm>
#include <optional>

#include "audio/sample_decoder.h"
#include "audio/sound_tag.h"
#include "core/byte_reader.h"
#include "core/bytes.h"
#include "stream/chunk_walker.h"

namespace tarnwick {
namespace {

constexpr uint32_t kSndsTag = MakeTag("SNDS");
constexpr uint32_t kShdrTag = MakeTag("SHDR");
constexpr uint32_t kSsmpTag = MakeTag("SSMP");

// The sound header's sample description starts with a data format word at 36; the fields
// read here follow it.
constexpr uint32_t kHeaderBytes = 64;
// Header chunks larger than this are refused rather than read.
constexpr uint32_t kHeaderChunkLimit = 4096;
// Sample bits, rate and channels are three consecutive words from here, at 40, 44 and 48; the
// compression tag follows at 52.
constexpr uint32_t kSampleBitsAt = 40;
// A sample chunk gives its byte count at 20; the samples follow.
constexpr uint32_t kSampleCountAt = 20;
constexpr uint32_t kSamplesAt = 24;
// No sample chunk of a real stream comes near this; a bigger one is refused, not read.
constexpr uint32_t kSampleChunkLimit = 16u << 20;


Result<SoundFormat> ParseHeader(const std::vector<uint8_t>& body, int64_t at) {
    ByteReader reader(body.data(), body.size());
    uint32_t bits = 0, rate = 0, channels = 0;
    // The size check also covers the compression word, which is loaded below without a bounds
    // check of its own.
    if (!reader.Seek(kSampleBitsAt) || !reader.BE32(bits) || !reader.BE32(rate) || !reader.BE32(channels) ||
        body.size() < kHeaderBytes)
        return MakeError(ErrorCode::BadData, "the sound header is too short").AtOffset(at);
    const uint32_t compression = LoadWord(body.data(), 52);
    SoundFormat format;
    if (compression == kSdx2Tag) {
        // The bit count is ignored for SDX2; it chooses the encoding only when the compression is
        // 0 or NONE.
        format.encoding = SoundEncoding::Sdx2;
    } else if (compression != 0 && compression != kNoneTag) {
        return MakeError(ErrorCode::Unsupported, "sound compressed as '" + SoundTagText(compression) + "' is not decoded")
            .AtOffset(at);
    } else if (bits == 8 || bits == 16) {
        format.encoding = bits == 8 ? SoundEncoding::Pcm8 : SoundEncoding::Pcm16;
    } else {
        return MakeError(ErrorCode::Unsupported, std::to_string(bits) + "-bit sound is not decoded").AtOffset(at);
    }
    // Checked before the casts: a channel count of 0xFFFFFFFF is reported as 4294967295, not as
    // -1.
    if (auto bad = CheckSoundFields(rate, channels)) return std::move(*bad).AtOffset(at);
    format.rate = static_cast<int32_t>(rate);
    format.channels = static_cast<int32_t>(channels);
    return format;
}

bool SameFormat(const SoundFormat& a, const SoundFormat& b) {
    return a.encoding == b.encoding && a.rate == b.rate && a.channels == b.channels;
}

// What a sample chunk's body would give the count of its bytes, without its samples: the
// same refusals, and the count field alone.
Result<std::vector<uint8_t>> ReadByteCount(ByteSource& source, const StreamChunk& chunk) {
    if (chunk.size < kSampleCountAt) return MakeError(ErrorCode::BadData, "the chunk is too short").AtOffset(chunk.offset);
    // The check above keeps this subtraction from wrapping.
    if (chunk.size - kSampleCountAt > kSampleChunkLimit)
        return MakeError(ErrorCode::TooLarge, "the chunk is too large").AtOffset(chunk.offset);
    // At most the 4 bytes of the count. A chunk of 22 bytes yields 2, which the caller then skips
    // as too short.
    std::vector<uint8_t> field(std::min<uint32_t>(chunk.size - kSampleCountAt, kSamplesAt - kSampleCountAt));
    Result<std::size_t> got = source.ReadAt(chunk.offset + kSampleCountAt, field.data(), field.size());
    if (!got) return std::move(got).error().AtOffset(chunk.offset);
    if (*got != field.size()) return MakeError(ErrorCode::BadData, "the chunk is cut short").AtOffset(chunk.offset);
    return field;
}

Error Warning(const std::string& cause, int64_t at) { return MakeError(ErrorCode::BadData, cause).AtOffset(at); }

}  // namespace

Result<Sound> ReadStreamSound(ByteSource& source, SoundReading reading) {
    Sound sound;
    int64_t frames = 0;
    std::optional<SoundFormat> format;
    std::optional<SampleDecoder> decoder;
    uint32_t channel = 0;
    bool formatChanged = false, otherChannel = false;
    ChunkWalker walker(source);
    while (const std::optional<StreamChunk> chunk = walker.Next()) {
        if (chunk->type != kSndsTag || !chunk->Whole()) continue;
        if (chunk->subtype == kShdrTag) {
            auto body = walker.ReadBody(*chunk, 0, kHeaderChunkLimit);
            // A body that could not be read becomes a failed parse, so both failures are handled
            // alike below.
            auto parsed = body ? ParseHeader(*body, chunk->offset) : Result<SoundFormat>(std::move(body).error());
            if (!format) {
                if (!parsed) return std::move(parsed).error();
                format = *parsed;
                channel = chunk->channel;
                decoder.emplace(*format);
                sound.format = *format;
            } else if (chunk->channel == channel && !formatChanged && (!parsed || !SameFormat(*parsed, *format))) {
                formatChanged = true;
                sound.warnings.push_back(
                    Warning("a sound header of another format; the sample chunks after it are skipped", chunk->offset));
            }
            continue;
        }
        if (chunk->subtype != kSsmpTag) continue;
        if (!format) {
            sound.warnings.push_back(Warning("a sample chunk before the sound header is skipped", chunk->offset));
            continue;
        }
        if (chunk->channel != channel) {
            // Warns once for the whole sound, naming the first other channel met.
            if (!otherChannel)
                sound.warnings.push_back(Warning("sample chunks of channel " + std::to_string(chunk->channel) +
                                                     " are skipped; channel " + std::to_string(channel) + " is read",
                                                 chunk->offset));
            otherChannel = true;
            continue;
        }
        if (formatChanged) continue;
        // Either way the body starts at the byte count, so the checks below serve both modes.
        auto body = reading == SoundReading::Decode ? walker.ReadBody(*chunk, kSampleCountAt, kSampleChunkLimit)
                                                    : ReadByteCount(source, *chunk);
        if (!body && body.error().code == ErrorCode::TooLarge) {
            sound.warnings.push_back(Warning("a sample chunk too large to be read is skipped", chunk->offset));
            continue;
        }
        if (!body) return std::move(body).error();
        // Past this check the chunk reaches offset 24, so the subtraction below cannot wrap.
        if (body->size() < kSamplesAt - kSampleCountAt) {
            sound.warnings.push_back(Warning("a sample chunk too short for its byte count is skipped", chunk->offset));
            continue;
        }
        const std::size_t present = chunk->size - kSamplesAt;
        std::size_t count = static_cast<uint32_t>(ReadBE32(body->data()));
        // The chunk's own size wins: a claim of 1200 bytes in a chunk of 1024 is cut to 1000.
        if (count > present) {
            sound.warnings.push_back(Warning("a sample chunk claims " + std::to_string(count) + " bytes but holds " +
                                                 std::to_string(present),
                                             chunk->offset));
            count = present;
        }
        // Worked out from bytes, without decoding: 1000 bytes of 16-bit stereo are 250 frames.
        const int64_t framesAfter = frames + static_cast<int64_t>(count / decoder->FrameBytes());
        // Tested before decoding, so the samples never grow past the limit; it counts samples of
        // all channels, hence the product.
        if (framesAfter * sound.format.channels > kSoundSampleLimit)
            return MakeError(ErrorCode::TooLarge, "the sound is longer than the decoder takes").AtOffset(chunk->offset);
        // Recorded with the frame count before this chunk, which is the index of its first frame.
        sound.chunks.push_back({chunk->time, frames});
        frames = framesAfter;
        if (count % decoder->FrameBytes() != 0)
            sound.warnings.push_back(Warning("a sample chunk ends inside a frame; its last bytes are skipped", chunk->offset));
        // Skips the 4 count bytes. The one decoder serves all chunks, so SDX2 carries on from the
        // previous chunk's last samples.
        if (reading == SoundReading::Decode)
            decoder->Decode(body->data() + (kSamplesAt - kSampleCountAt), count, sound.samples);
    }
    if (!format) {
        // Without a header, the only warnings possible are those for early sample chunks, so the
        // first one gives the offset.
        if (!sound.warnings.empty())
            return MakeError(ErrorCode::BadData, "sample chunks but no sound header").AtOffset(sound.warnings[0].offset);
        return MakeError(ErrorCode::NotThisKind, "no sound found");
    }
    // A stream cut short still gives the sound read so far, with the walker's error as a warning.
    if (walker.cutShort()) sound.warnings.push_back(*walker.cutShort());
    // Set only when counting, because Frames() prefers this value to the size of the samples.
    if (reading == SoundReading::Count) sound.countedFrames = frames;
    return sound;
}

Result<Sound> ReadStreamSound(const std::string& path, SoundReading reading) {
    return ReadStreamFile(path, [reading](ByteSource& source) { return ReadStreamSound(source, reading); });
}

}  // namespace tarnwick
