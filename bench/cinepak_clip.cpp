/*
 * Makes the benchmark clip by running ffmpeg twice: once to encode a test pattern into an AVI,
 * once to copy the video stream out bare, leaving frames end to end. That file is then cut apart
 * by the length in each frame's header. Failure comes back as an empty frame list with a message,
 * and the temporary folder, once made, is removed after success and failure alike.
 */
#include "cinepak_clip.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarnwick::bench {
namespace {

// Splits the encoded frames apart; each frame's header gives its length in bytes 1-3.
std::vector<std::vector<uint8_t>> SplitFrames(const std::vector<uint8_t>& bytes) {
    std::vector<std::vector<uint8_t>> frames;
    for (std::size_t offset = 0; offset + 10 <= bytes.size();) {
        // Big-endian, counted from the frame's first byte: 00 12 34 means 4660 bytes, header
        // included.
        const std::size_t length = std::size_t{bytes[offset + 1]} << 16 |
                                   std::size_t{bytes[offset + 2]} << 8 | bytes[offset + 3];
        // A length below the ten-byte header could leave the loop standing still at zero, and one
        // past the end would read outside the buffer. Either stops the split and keeps the frames
        // already found.
        if (length < 10 || length > bytes.size() - offset) break;
        frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                            bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
        offset += length;
    }
    return frames;
}

}  // namespace

CinepakClip MakeCinepakClip() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarnwick-bench-XXXXXX").string();
    // mkdtemp writes the folder's final name over the X characters, so the string must be
    // modifiable.
    if (!mkdtemp(pattern.data())) return {{}, "cannot make a temporary folder"};
    const std::filesystem::path dir = pattern;
    const std::string avi = (dir / "clip.avi").string(), cvid = (dir / "clip.cvid").string();
    const std::string quiet = "ffmpeg -hide_banner -loglevel error -nostdin -y ";
    const std::string encode = quiet +
                               "-f lavfi -i testsrc2=size=320x240:rate=15 -frames:v 100 "
                               "-pix_fmt rgb24 -c:v cinepak -g 10 -min_strips 3 -max_strips 3 '" +
                               avi + "'";
    const std::string extract = quiet + "-i '" + avi + "' -c:v copy -f rawvideo '" + cvid + "'";
    CinepakClip clip;
    if (std::system(encode.c_str()) != 0 || std::system(extract.c_str()) != 0) {
        clip.error = "ffmpeg could not make the clip (is ffmpeg installed?)";
    } else {
        std::ifstream in(cvid, std::ios::binary);
        clip.frames =
            SplitFrames({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
        if (clip.frames.empty()) clip.error = "the clip holds no frames";
    }
    // With an error code, remove_all reports failure without throwing, so a folder that cannot be
    // removed does not lose the clip.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return clip;
}

}  // namespace tarnwick::bench
