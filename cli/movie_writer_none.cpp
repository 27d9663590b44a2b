// The movie writer of a build without libavformat.

#include "cli/movie_writer.h"

namespace tarnwick::cli {

bool MovieWriterAvailable() { return false; }

Status WriteMovie(const std::string& target, Naming, ByteSource&, const FilmIndex&, const Sound*, MovieSound) {
    return MakeError(ErrorCode::Unsupported, "movies are not available: this build has no libavformat").InFile(target);
}

}  // namespace tarnwick::cli
