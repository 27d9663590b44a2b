#pragma once
// Frame sequences over the animation formats; OpenFrameSequences picks among them.

#include <memory>
#include <string>
#include <vector>

#include "core/file_image.h"
#include "load/frame_sequence.h"

namespace tarnwick {

// An ANIM file already read whole; NotThisKind when it is none.
Result<FrameSequences> OpenAnimFrames(std::shared_ptr<const FileImage> image, const std::string& path);
// Streamed cel animations and slide shows, which are read from the file as they play.
Result<FrameSequences> OpenStreamedFrames(const std::string& path);

}  // namespace tarnwick
