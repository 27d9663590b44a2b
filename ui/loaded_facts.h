#pragma once
// What the last successful load left: its kind, size, depth and coding.

#include "ui/status_text.h"

namespace tarnwick {

// Facts about the picture the loader chain has just loaded.
PictureFacts LoadedPictureFacts();

}  // namespace tarnwick
