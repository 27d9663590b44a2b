#pragma once
// A decoded sound: 16-bit samples, channels interleaved, with the facts a player and a
// listing need, and for a stream the stream time of each sample chunk.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"

namespace tarnwick {

enum class SoundEncoding { Pcm8, Pcm16, Sdx2 };

struct SoundFormat {
    SoundEncoding encoding = SoundEncoding::Pcm16;
    int32_t rate = 0;      // samples a second per channel
    int32_t channels = 0;  // 1 .. kMaxSoundChannels
};

constexpr int32_t kMaxSoundChannels = 8;
constexpr int32_t kMaxSoundRate = 384'000;
// Decoded samples (all channels) one sound may hold: 512 MiB of PCM.
constexpr int64_t kSoundSampleLimit = int64_t{1} << 28;

// Where a stream's sample chunk starts in the decoded sound.
struct SoundChunkTime {
    uint32_t streamTime = 0;  // in stream ticks (kStreamTicksPerSecond)
    int64_t firstFrame = 0;   // index of its first frame (one sample per channel)
};

enum class SoundContainer { Stream, Aiff, Aifc };

// Whether a reader decodes the samples, or only counts them for a sound's length: a listing
// need not hold half a gigabyte of samples to tell how long they last.
enum class SoundReading { Decode, Count };

// A sustain loop a sound file marks: frames [start, end) repeat while a note is held.
struct SoundLoop {
    int64_t start = 0;
    int64_t end = 0;  // the first frame after the loop
};

struct Sound {
    SoundContainer container = SoundContainer::Stream;
    SoundFormat format;
    std::vector<int16_t> samples;          // interleaved, left first
    std::vector<SoundChunkTime> chunks;    // stream sounds only, in file order
    std::vector<Error> warnings;           // what was skipped, with its offset
    int64_t declaredFrames = -1;           // the count a sound file's header gives; -1 for streams
    int64_t countedFrames = -1;            // a sound counted, not decoded: its frames; samples stay empty
    std::optional<SoundLoop> loop;         // an AIFF's sustain loop, when its markers give one

    int64_t Frames() const {
        if (countedFrames >= 0) return countedFrames;
        return format.channels > 0 ? static_cast<int64_t>(samples.size()) / format.channels : 0;
    }
    double Seconds() const { return format.rate > 0 ? static_cast<double>(Frames()) / format.rate : 0.0; }
};

// "SDX2 22050 Hz mono, 12.3 s", "16-bit 44100 Hz stereo, 0.9 s".
std::string DescribeSound(const Sound& sound);

// A rate and channel count as the file gives them: a clear error that names them, or
// nothing when a sound of them can be decoded.
std::optional<Error> CheckSoundFields(double rate, int64_t channels);
std::optional<Error> CheckSoundFormat(const SoundFormat& format);

}  // namespace tarnwick
