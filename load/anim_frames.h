#pragma once
// Frame sequences over the animation formats; OpenFrameSequences picks among them.

#include <memory>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/file_image.h"
#include "load/frame_sequence.h"

namespace tarnwick {

// The source read whole for the readers of whole files (ANIM, CEL, IMAG); NotThisKind
// without reading it when its first chunk is one only a stream or a sound starts with: a
// film or slide show may be large, and its readers read only what they need.
Result<FileImage> ReadWholePictureFile(ByteSource& source);

// An ANIM file already read whole; NotThisKind when it is none. Errors name `name`.
Result<FrameSequences> OpenAnimFrames(std::shared_ptr<const FileImage> image, const std::string& name);
// Streamed cel animations and slide shows, which are read from the source as they play.
Result<FrameSequences> OpenStreamedFrames(std::shared_ptr<ByteSource> source);

}  // namespace tarnwick
