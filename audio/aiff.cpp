/*
 * Reads AIFF and AIFC data into a Sound. ReadAiff walks the chunks once and only collects: the
 * format, where the samples lie, the markers and the instrument chunk. Loop and samples are worked
 * out after the walk, so the chunks may come in any order. Damage that leaves something to decode
 * becomes a warning, while a missing or unusable part is an error. A caller that only wants the
 * frames counted passes the same checks but gets no samples.
 */
#include "audio/aiff.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "audio/sample_decoder.h"
#include "audio/sound_tag.h"
#include "core/byte_reader.h"
#include "core/bytes.h"

namespace tarnwick {
namespace {

constexpr uint32_t kCommTag = MakeTag("COMM");
constexpr uint32_t kSsndTag = MakeTag("SSND");
constexpr uint32_t kMarkTag = MakeTag("MARK");
constexpr uint32_t kInstTag = MakeTag("INST");
// The INST chunk's sustain loop: play mode, begin and end marker ids, after 8 bytes of
// note, velocity and gain fields.
constexpr std::size_t kSustainLoopAt = 8;

struct Comm {
    SoundFormat format;
    uint32_t frames = 0;
};

Result<Comm> ParseComm(const uint8_t* body, std::size_t size, bool compressed, int64_t at) {
    ByteReader reader(body, size);
    uint16_t channels = 0, bits = 0;
    uint32_t frames = 0;
    const uint8_t* rate = nullptr;
    // These fields take 18 bytes: 2 for channels, 4 for frames, 2 for bits and 10 for the rate.
    // The chain stops at the first that is not there.
    if (!reader.BE16(channels) || !reader.BE32(frames) || !reader.BE16(bits) || !(rate = reader.Take(10)))
        return MakeError(ErrorCode::BadData, "the COMM chunk is too short").AtOffset(at);
    Comm comm;
    comm.frames = frames;
    // Plain AIFF has no compression field and is treated like AIFC that names no compression.
    uint32_t compression = kNoneTag;
    if (compressed) {
        const uint8_t* tag = reader.Take(4);
        if (!tag) return MakeError(ErrorCode::BadData, "the COMM chunk is too short").AtOffset(at);
        compression = LoadWord(tag, 0);
    }
    if (compression == kSdx2Tag) {
        comm.format.encoding = SoundEncoding::Sdx2;
    } else if (compression != kNoneTag) {
        return MakeError(ErrorCode::Unsupported, "sound compressed as '" + SoundTagText(compression) + "' is not decoded")
            .AtOffset(at);
    } else if (bits >= 1 && bits <= 16) {
        // Fewer bits stand left-justified in the byte or word the sample takes.
        comm.format.encoding = bits <= 8 ? SoundEncoding::Pcm8 : SoundEncoding::Pcm16;
    } else {
        return MakeError(ErrorCode::Unsupported, std::to_string(bits) + "-bit sound is not decoded").AtOffset(at);
    }
    const double rateValue = ExtendedValue(rate);
    // Checked before the rounding below, because ExtendedValue can return infinity or NaN, for
    // which lround has no usable result.
    if (auto bad = CheckSoundFields(rateValue, channels)) return std::move(*bad).AtOffset(at);
    comm.format.channels = channels;
    // A rate need not be whole in the file: 22254.5454 becomes 22255.
    comm.format.rate = static_cast<int32_t>(std::lround(rateValue));
    return comm;
}

struct Marker {
    uint16_t id = 0;
    uint32_t position = 0;
};

// The markers the MARK chunk holds whole: its count is not trusted past the chunk's end.
std::vector<Marker> ParseMarkers(const uint8_t* body, std::size_t size) {
    ByteReader reader(body, size);
    std::vector<Marker> markers;
    uint16_t count = 0;
    if (!reader.BE16(count)) return markers;
    for (uint16_t i = 0; i < count; ++i) {
        Marker marker;
        // Count byte and name together must be even, so the name part must be odd, which setting
        // the lowest bit ensures. A name of 4 bytes takes 5, one of 5 takes 5 and an empty one
        // takes 1.
        uint8_t nameBytes = 0;
        // The name is a Pascal string, its count byte included, padded to an even size.
        if (!reader.BE16(marker.id) || !reader.BE32(marker.position) || !reader.U8(nameBytes) ||
            !reader.Take(nameBytes | 1u))
            break;
        markers.push_back(marker);
    }
    return markers;
}

// The sustain loop INST names by the markers of MARK; none when it plays no loop, or its
// markers are missing, out of order or past the sound's frames.
std::optional<SoundLoop> SustainLoop(const uint8_t* inst, std::size_t instSize, const std::vector<Marker>& markers,
                                     int64_t frames) {
    ByteReader reader(inst, instSize);
    uint16_t mode = 0, begin = 0, end = 0;
    // A chunk too short for these fields is treated like mode 0, as having no loop.
    if (!reader.Seek(kSustainLoopAt) || !reader.BE16(mode) || !reader.BE16(begin) || !reader.BE16(end) || mode == 0)
        return std::nullopt;
    // Markers are found by their id, not by their place in the chunk; of two with the same id the
    // first counts.
    const auto find = [&](uint16_t id) -> std::optional<int64_t> {
        for (const Marker& marker : markers)
            if (marker.id == id) return int64_t{marker.position};
        return std::nullopt;
    };
    const std::optional<int64_t> start = find(begin), stop = find(end);
    // The end may equal the frame count, so a loop can run to the very end: 1000 to 5000 is
    // accepted in a sound of 5000 frames.
    if (!start || !stop || *start >= *stop || *stop > frames) return std::nullopt;
    return SoundLoop{*start, *stop};
}

}  // namespace

// Converts the 80-bit extended number in which AIFF stores its rate: sign and 15-bit exponent in
// two bytes, then a 64-bit mantissa, all big-endian. The caller must supply ten bytes.
double ExtendedValue(const uint8_t* bytes) {
    const uint16_t signAndExponent = ReadBE16(bytes);
    uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i) mantissa = mantissa << 8 | bytes[i];
    const int exponent = signAndExponent & 0x7FFF;
    const double sign = signAndExponent & 0x8000 ? -1.0 : 1.0;
    // The top mantissa bit is the explicit integer bit; with it alone the value is infinite.
    if (exponent == 0x7FFF)
        return (mantissa << 1) == 0 ? sign * HUGE_VAL : std::numeric_limits<double>::quiet_NaN();
    // 16383 is the exponent's bias, and 63 more come off because the mantissa was read as a whole
    // number. For 44100 the exponent is 16398 and the mantissa 0xAC44 shifted left by 48; the
    // scale is 2 to the power of -48, which leaves 0xAC44, or 44100.
    return sign * std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
}

bool IsAiff(const uint8_t* data, std::size_t size) {
    // The size is tested first, because the comparisons read up to byte 11.
    if (size < 12 || std::memcmp(data, "FORM", 4) != 0) return false;
    return std::memcmp(data + 8, "AIFF", 4) == 0 || std::memcmp(data + 8, "AIFC", 4) == 0;
}

Result<Sound> ReadAiff(const uint8_t* data, std::size_t size, SoundReading reading) {
    if (!IsAiff(data, size)) return MakeError(ErrorCode::NotThisKind, "not an AIFF or AIFC file");
    const bool compressed = data[11] == 'C';
    Sound sound;
    sound.container = compressed ? SoundContainer::Aifc : SoundContainer::Aiff;
    // The FORM chunk's size is not trusted past the end of the data.
    const std::size_t end = std::min<std::size_t>(size, uint64_t{static_cast<uint32_t>(ReadBE32(data + 4))} + 8);
    std::optional<Comm> comm;
    const uint8_t* samples = nullptr;
    std::size_t sampleBytes = 0;
    int64_t samplesAt = -1;
    std::vector<Marker> markers;
    const uint8_t* inst = nullptr;
    std::size_t instSize = 0;
    std::size_t at = 12;
    // A chunk needs its 8-byte head inside the data; fewer bytes at the end are ignored. This also
    // keeps end - bodyAt below from wrapping.
    while (at + 8 <= end) {
        const uint32_t tag = LoadWord(data, at);
        std::size_t chunkSize = static_cast<uint32_t>(ReadBE32(data + at + 4));
        const std::size_t bodyAt = at + 8;
        if (chunkSize > end - bodyAt) {
            sound.warnings.push_back(
                MakeError(ErrorCode::BadData, "a chunk reaches past the end of the file").AtOffset(static_cast<int64_t>(at)));
            // Cut to what is there, so that a recording broken off in its sound data can still be
            // decoded.
            chunkSize = end - bodyAt;
        }
        if (tag == kCommTag && !comm) {
            auto parsed = ParseComm(data + bodyAt, chunkSize, compressed, static_cast<int64_t>(at));
            if (!parsed) return std::move(parsed).error();
            comm = *parsed;
        } else if (tag == kSsndTag && !samples) {
            ByteReader reader(data + bodyAt, chunkSize);
            uint32_t offset = 0, blockSize = 0;
            // The offset counts from behind these two fields, so with offset 0 the samples start 8
            // bytes into the body.
            if (!reader.BE32(offset) || !reader.BE32(blockSize) || !reader.Seek(std::size_t{8} + offset))
                return MakeError(ErrorCode::BadData, "the SSND chunk is too short").AtOffset(static_cast<int64_t>(at));
            samples = data + bodyAt + reader.Offset();
            sampleBytes = reader.Remaining();
            samplesAt = static_cast<int64_t>(at);
        } else if (tag == kMarkTag && markers.empty()) {
            markers = ParseMarkers(data + bodyAt, chunkSize);
        } else if (tag == kInstTag && !inst) {
            // Only noted for now: the markers may follow later, and the number of usable frames is
            // not known yet.
            inst = data + bodyAt;
            instSize = chunkSize;
        }
        // Chunks are padded to an even size.
        at = bodyAt + chunkSize + (chunkSize & 1);
    }
    if (!comm) return MakeError(ErrorCode::BadData, "no COMM chunk");
    sound.format = comm->format;
    sound.declaredFrames = comm->frames;
    // A sound without frames needs no SSND chunk, so this return comes before that test.
    if (comm->frames == 0) return sound;
    if (!samples) return MakeError(ErrorCode::BadData, "no SSND chunk");
    SampleDecoder decoder(sound.format);
    // The division drops a frame that is there only in part: 1002 bytes of 16-bit stereo hold 250
    // frames.
    const std::size_t present = sampleBytes / decoder.FrameBytes();
    if (present < comm->frames)
        sound.warnings.push_back(MakeError(ErrorCode::BadData, "the sound data holds " + std::to_string(present) +
                                                                   " of " + std::to_string(comm->frames) + " frames")
                                     .AtOffset(samplesAt));
    const std::size_t frames = std::min<std::size_t>(present, comm->frames);
    // Measured against the frames really present, so a loop that reaches into lost data is
    // dropped.
    if (inst) sound.loop = SustainLoop(inst, instSize, markers, static_cast<int64_t>(frames));
    // The limit counts samples over all channels and is tested before memory is reserved for them.
    if (static_cast<int64_t>(frames) * sound.format.channels > kSoundSampleLimit)
        return MakeError(ErrorCode::TooLarge, "the sound is longer than the decoder takes").AtOffset(samplesAt);
    if (reading == SoundReading::Count) {
        sound.countedFrames = static_cast<int64_t>(frames);
        return sound;
    }
    sound.samples.reserve(frames * static_cast<std::size_t>(sound.format.channels));
    decoder.Decode(samples, frames * decoder.FrameBytes(), sound.samples);
    return sound;
}

}  // namespace tarnwick
