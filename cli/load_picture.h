#pragma once

#include <string>

namespace tarnwick::cli {

// Tries the picture readers on `path` in the window's order, CEL first, then IMAG.
// 0 when picdata holds the file's picture, 1 when no reader takes it.
int LoadPictureFile(const std::string& path);

}  // namespace tarnwick::cli
