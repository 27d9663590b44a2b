/*
 * Draws a sound as stacked channel lanes and maps a frame back to its column. DrawWaveform paints
 * background, silence lines and then the sample extremes of each column, so later steps cover
 * earlier ones. WaveformColumn inverts the column shares used there, so a change to one has to be
 * matched in the other.
 */
#include "audio/waveform.h"

#include <algorithm>
#include <array>

namespace tarnwick {

uint32_t WaveformChannelColour(int32_t channel) {
    // Left green, right orange, as level meters often show them; further channels follow.
    static constexpr std::array<uint32_t, kMaxSoundChannels> kColours = {
        0x0040E060, 0x00F09030, 0x0050A0FF, 0x00E0E040, 0x00E050C0, 0x0040E0E0, 0x00C0C0C0, 0x00A070FF};
    return kColours[static_cast<std::size_t>(channel) % kColours.size()];
}

int32_t WaveformColumn(const Sound& sound, int64_t frame, int32_t width) {
    const int64_t frames = sound.Frames();
    if (frames <= 0 || width <= 0) return 0;
    // The last column whose share, frames x*N/W onwards, starts at or before the frame.
    const int64_t at = std::clamp<int64_t>(frame, 0, frames - 1);
    // This is (at + 1) * width / frames rounded up, less one. With 10 frames in 4 columns the
    // shares start at 0, 2, 5 and 7, and frame 5 gives 33 / 10 - 1 = 2.
    const int64_t column = ((at + 1) * width + frames - 1) / frames - 1;
    return static_cast<int32_t>(std::clamp<int64_t>(column, 0, width - 1));
}

Result<Picture> DrawWaveform(const Sound& sound, int32_t width, int32_t height) {
    const int32_t channels = std::max(sound.format.channels, 1);
    // Rounded down, so rows left over stay background at the bottom: 240 rows for 7 channels make
    // lanes of 34 and leave 2.
    const int32_t laneHeight = height / channels;
    if (laneHeight < 1) return MakeError(ErrorCode::TooLarge, "too many channels for the waveform's height");
    auto allocated = Picture::Allocate(width, height, PixelOrder::RedHigh);
    if (!allocated) return std::move(allocated).error();
    Picture picture = std::move(allocated).value();
    std::fill(picture.pixels(), picture.pixels() + picture.pixelCount(), kWaveformBackground);

    // A sample's row inside its lane, rounded: the highest value on top, silence in the middle.
    const auto rowOf = [laneHeight](int32_t lane, int32_t sample) {
        // In a lane of 240 rows, 32767 lands on row 0, 0 on row 119 and -32768 on row 239. The
        // 64-bit product keeps very tall lanes from overflowing.
        return lane * laneHeight + static_cast<int32_t>(((32767 - sample) * int64_t{laneHeight - 1} + 32767) / 65535);
    };
    for (int32_t lane = 0; lane < channels; ++lane) {
        const int32_t silence = rowOf(lane, 0);
        std::fill(picture.row(silence), picture.row(silence) + width, kWaveformSilence);
    }
    const int64_t frames = sound.format.channels > 0 ? sound.Frames() : 0;
    if (frames == 0) return picture;
    const int16_t* samples = sound.samples.data();
    for (int32_t x = 0; x < width; ++x) {
        const int64_t first = x * frames / width;
        // With fewer frames than columns a share can be empty, so it takes at least one frame and
        // neighbouring columns repeat it.
        const int64_t last = std::max(first + 1, (x + 1) * frames / width);
        for (int32_t channel = 0; channel < channels; ++channel) {
            // Started the wrong way round so that the first sample sets both.
            int32_t low = 32767, high = -32768;
            for (int64_t frame = first; frame < last; ++frame) {
                const int32_t value = samples[frame * channels + channel];
                low = std::min(low, value);
                high = std::max(high, value);
            }
            const uint32_t colour = WaveformChannelColour(channel);
            // Rows grow downwards, so the highest sample gives the first row; equal extremes still
            // draw one pixel.
            for (int32_t y = rowOf(channel, high); y <= rowOf(channel, low); ++y) picture.row(y)[x] = colour;
        }
    }
    return picture;
}

}  // namespace tarnwick
