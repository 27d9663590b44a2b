#pragma once
// What a load gave, as the status line tells it: kind, size, depth and coding.

#include "ui/status_text.h"

namespace tarnwick {

struct LoadedFile;

PictureFacts LoadedPictureFacts(const LoadedFile& loaded);

}  // namespace tarnwick
