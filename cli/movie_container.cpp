/*
 * Maps a movie's name to its container by the text from the last dot on, compared with case, so
 * clip.MKV gives an empty result.
 */
#include "cli/movie_writer.h"

namespace tarnwick::cli {

std::string MovieContainer(const std::string& target) {
    const auto dot = target.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : target.substr(dot);
    if (extension == ".mkv") return "matroska";
    if (extension == ".avi") return "avi";
    return {};
}

}  // namespace tarnwick::cli
