#pragma once
// FFmpeg's command-line tools as an independent reference: decoding and probing files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tarnwick::testing {

// Whether `ffmpeg` and `ffprobe` can be run.
bool HaveFfmpeg();

// The first sound stream of `input` as FFmpeg decodes it: 16-bit samples, channels
// interleaved; nothing when FFmpeg fails. Scratch files go to `dir`.
std::optional<std::vector<int16_t>> FfmpegSamples(const TempDir& dir, const std::string& input);

// The video of `input` as FFmpeg decodes it, frame after frame, as RGB24 bytes.
std::optional<std::vector<uint8_t>> FfmpegRgbFrames(const TempDir& dir, const std::string& input);

// `ffprobe -show_entries stream=ENTRIES` for the stream `selector` (e.g. "v:0"), as
// "key=value" lines; frames are counted when `countFrames`.
std::string FfprobeStream(const TempDir& dir, const std::string& input, const std::string& selector,
                          const std::string& entries, bool countFrames = false);

// The presentation times in seconds of the packets of the stream `selector`, in file order.
std::vector<double> FfprobePacketTimes(const TempDir& dir, const std::string& input, const std::string& selector);

// The value of `key` in ffprobe's "key=value" lines, or "".
std::string ProbeValue(const std::string& lines, const std::string& key);

}  // namespace tarnwick::testing
