#pragma once
// Turns a path into picdata by trying every reader in turn.

#include <string>

namespace tarnwick {

// Frees the previous picture and closes any open stream, then tries the file as a CEL,
// an IMAG picture and a stream, in that order. 0 when picdata holds the file's picture
// (for a stream: its first frame, with the stream left open), 1 when no reader takes it.
int LoadResourceFile(const std::string& path);

}  // namespace tarnwick
