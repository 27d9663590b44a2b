#include "audio/sound_timing.h"

#include <algorithm>
#include <cmath>

#include "stream/chunk_walker.h"

namespace tarnwick {
namespace {

// The sample chunk that holds a moment: the last one that starts at or before it (the
// first one for a moment before them all); none for a sound file.
template <typename StartsAfter>
const SoundChunkTime* ChunkHolding(const Sound& sound, StartsAfter startsAfter) {
    const SoundChunkTime* holding = nullptr;
    for (const SoundChunkTime& chunk : sound.chunks) {
        if (holding && startsAfter(chunk)) break;
        holding = &chunk;
    }
    return holding;
}

double ChunkSeconds(const SoundChunkTime& chunk) { return chunk.streamTime / kStreamTicksPerSecond; }

// A moment reckoned from another tick count may miss a chunk's start by a rounding.
constexpr double kSameMoment = 1e-6;

}  // namespace

int64_t SoundFrameAt(const Sound& sound, double seconds) {
    if (sound.format.rate <= 0) return 0;
    const SoundChunkTime* chunk =
        ChunkHolding(sound, [seconds](const SoundChunkTime& c) { return ChunkSeconds(c) > seconds + kSameMoment; });
    const double from = chunk ? ChunkSeconds(*chunk) : 0.0;
    const double frame = (chunk ? static_cast<double>(chunk->firstFrame) : 0.0) + (seconds - from) * sound.format.rate;
    return std::clamp<int64_t>(std::llround(std::max(frame, 0.0)), 0, sound.Frames());
}

double SoundSecondsAt(const Sound& sound, int64_t frame) {
    if (sound.format.rate <= 0) return 0.0;
    const SoundChunkTime* chunk =
        ChunkHolding(sound, [frame](const SoundChunkTime& c) { return c.firstFrame > frame; });
    const int64_t from = chunk ? chunk->firstFrame : 0;
    return (chunk ? ChunkSeconds(*chunk) : 0.0) + static_cast<double>(frame - from) / sound.format.rate;
}

}  // namespace tarnwick
