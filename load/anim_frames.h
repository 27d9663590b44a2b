#pragma once
// Frame sequences over the animation formats; OpenFrameSequences picks among them.

#include <memory>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/file_image.h"
#include "load/frame_sequence.h"

namespace tarnwick {

// An ANIM file already read whole; NotThisKind when it is none. Errors name `name`.
Result<FrameSequences> OpenAnimFrames(std::shared_ptr<const FileImage> image, const std::string& name);
// Streamed cel animations and slide shows, which are read from the source as they play.
Result<FrameSequences> OpenStreamedFrames(std::shared_ptr<ByteSource> source);

}  // namespace tarnwick
