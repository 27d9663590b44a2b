/*
 * Runs ffmpeg and ffprobe through the shell and reads back the scratch file each run leaves in the
 * given folder. The exit status decides: when a tool fails, the caller gets an empty result and
 * not a partly written file. Scratch names are fixed, so a later call may overwrite an earlier
 * file, but results are returned in memory and stay valid. ProbeValue picks single values out of
 * the text from FfprobeStream.
 */
#include "support/ffmpeg_tools.h"

#include <cstdlib>
#include <sstream>

#include "support/shell_quote.h"

namespace tarnwick::testing {
namespace {

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace

bool HaveFfmpeg() {
    // Both tools are tried on the first call only; the static keeps the answer for the rest of the
    // process.
    static const bool have = Run("ffmpeg -version >/dev/null 2>&1") && Run("ffprobe -version >/dev/null 2>&1");
    return have;
}

std::optional<std::vector<int16_t>> FfmpegSamples(const TempDir& dir, const std::string& input) {
    const std::string out = (dir.path() / "ffmpeg.s16").string();
    if (!Run("ffmpeg -v error -nostdin -y -i " + ShellQuote(input) + " -map 0:a:0 -f s16le -acodec pcm_s16le " +
             ShellQuote(out)))
        return std::nullopt;
    const std::vector<uint8_t> bytes = ReadAll(out);
    std::vector<int16_t> samples(bytes.size() / 2);
    // The low byte comes first: 0x00, 0x80 becomes 0x8000, which is -32768 as a sample. An odd
    // byte at the end is left out by the division above.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return samples;
}

std::optional<std::vector<uint8_t>> FfmpegRgbFrames(const TempDir& dir, const std::string& input) {
    const std::string out = (dir.path() / "ffmpeg.rgb").string();
    // With passthrough no frame is repeated or dropped to reach a steady rate. The output has no
    // marks between frames; width * height * 3 bytes make one.
    if (!Run("ffmpeg -v error -nostdin -y -i " + ShellQuote(input) +
             " -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt rgb24 " + ShellQuote(out)))
        return std::nullopt;
    return ReadAll(out);
}

std::string FfprobeStream(const TempDir& dir, const std::string& input, const std::string& selector,
                          const std::string& entries, bool countFrames) {
    const std::string out = (dir.path() / "ffprobe.txt").string();
    if (!Run("ffprobe -v error " + std::string(countFrames ? "-count_frames " : "") + "-select_streams " +
             selector + " -show_entries stream=" + entries + " -of default=noprint_wrappers=1 " + ShellQuote(input) +
             " >" + ShellQuote(out)))
        return {};
    const std::vector<uint8_t> bytes = ReadAll(out);
    return {bytes.begin(), bytes.end()};
}

std::vector<double> FfprobePacketTimes(const TempDir& dir, const std::string& input, const std::string& selector) {
    const std::string out = (dir.path() / "ffprobe.txt").string();
    std::vector<double> times;
    if (!Run("ffprobe -v error -select_streams " + selector + " -show_entries packet=pts_time -of csv=p=0 " +
             ShellQuote(input) + " >" + ShellQuote(out)))
        return times;
    const std::vector<uint8_t> bytes = ReadAll(out);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    // Reading stops at the first text that is not a number.
    for (double t; in >> t;) times.push_back(t);
    return times;
}

std::string ProbeValue(const std::string& lines, const std::string& key) {
    std::istringstream in(lines);
    // The key must begin the line and be followed by "=", so "width" does not match
    // "coded_width=16". The first match wins.
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return {};
}

}  // namespace tarnwick::testing
