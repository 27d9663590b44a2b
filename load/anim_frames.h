#pragma once
// Frame sequences over the animation formats; OpenFrameSequences picks among them.

#include <memory>
#include <string>
#include <vector>

#include "load/frame_sequence.h"

namespace tarnwick {

Result<std::unique_ptr<FrameSequence>> OpenAnimFrames(const std::string& path);
Result<std::vector<std::unique_ptr<FrameSequence>>> OpenSanmFrames(const std::string& path);
Result<std::unique_ptr<FrameSequence>> OpenSlideFrames(const std::string& path);

}  // namespace tarnwick
