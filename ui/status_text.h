#pragma once
// The status line: what kind of picture is shown, its size, depth and coding, and for a
// film the frame shown and its time.

#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

namespace tarnwick {

struct PictureFacts {
    QString kind;  // empty: nothing shown
    QString channel;  // of a streamed animation
    QSize size;
    int bitsPerPixel = 0;
    QString coding;
    int32_t frameCount = 0;  // 0 for a still picture
    QString sound;  // a sound's facts, which stand in place of the picture's (its waveform's)
    std::optional<bool> withSound;  // of a film or slide show: whether it has sound to play
    int32_t framesHeld = -1;  // of a stream cut short: the frames it really holds
    QString summary;  // the whole line, for what is no picture: an archive, a refusal
};

// What the window adds to the facts of the file: the zoom it is shown at, and where a
// playing sound stands.
struct ViewFacts {
    std::optional<double> zoom;  // none where no picture is on screen at a scale
    std::optional<int64_t> soundMilliseconds;
    int64_t soundLength = 0;  // milliseconds
};

// Where a film stands: the frame shown (1 is the first) and when it starts. A film whose
// frames carry stream times is timed by them; otherwise by the frames' durations.
class FramePosition {
public:
    // The first frame is shown; it lasts `duration` ticks of the window's timer and stands
    // at `time` stream ticks, when it has a stream time.
    void Restart(int32_t duration, std::optional<uint32_t> time = std::nullopt);
    // Another frame was decoded from `offset` in the file and lasts `duration` ticks; a
    // smaller offset than the last one means the film started over.
    void Advance(int64_t offset, int32_t duration, std::optional<uint32_t> time = std::nullopt);
    int32_t Frame() const { return frame_; }
    int64_t Milliseconds() const;

private:
    int32_t frame_ = 1;
    int64_t summed_ = 0;  // milliseconds of the durations of the frames before this one
    int64_t lastOffset_ = 0;
    int32_t lastDuration_ = 0;
    std::optional<uint32_t> firstTime_, time_;
    bool timed_ = false;  // a frame's stream time differed from the first's
};

// "CEL · 75 × 75 · 8 bits per pixel · coded, packed", and for a film
// " · frame 3 of 120 · 0:00.40" after it; a sound "AIFC · SDX2 22050 Hz mono, 12.3 s"; a streamed animation's channel follows the kind
// ("SANM · channel 3 · ..."). Empty when nothing is shown.
// The zoom follows as a percentage, a playing sound's position as "0:01.20 of 0:12.30".
QString StatusText(const PictureFacts& facts, const FramePosition& position, const ViewFacts& view);

}  // namespace tarnwick
