#pragma once
// Writing every frame of a film or frame sequence once, as a report the command line only
// presents.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/error.h"
#include "core/file_identity.h"
#include "service/picture_writer.h"

namespace tarnwick {

struct FrameExportReport {
    int32_t written = 0;
    // Frames that could not be decoded or written, in file order.
    std::vector<Error> errors;
    // A write failed for the output's sake (no space, no permission): it would fail for
    // every later frame too, so the run ended there.
    bool stopped = false;
    // A chunk that does not fit (zero-size or backward in a film) ended the walk early: the
    // frames behind it were never reached.
    std::optional<Error> cutShort;

    bool Complete() const { return errors.empty() && !cutShort; }
};

// What follows the file's name in the name of frame `k` (0 the first), before the extension:
// "_fr_" + k, or "_" + `channel` + "_fr_" + k for a channel of a file that has several
// (`channel` empty otherwise). The window's Frames to BMP names its files so too.
std::string FrameFileSuffix(const std::string& channel, int64_t k);

// Writes each frame of the film or frame sequences `source` holds as `base` +
// FrameFileSuffix() (with the channel for a sequence of several channels), never over one of
// `inputs`. `prepare` runs once the source is known to hold frames, before the first is
// written (making their folder, say); its error stops the run. Fails only when the source
// holds neither.
Result<FrameExportReport> ExportFrames(std::shared_ptr<ByteSource> source, const std::string& base,
                                       const PictureWriter& writer, const InputIdentities& inputs,
                                       const std::function<Status()>& prepare = {});
// The file at `path`, never written over.
Result<FrameExportReport> ExportFrames(const std::string& path, const std::string& base, const PictureWriter& writer);

}  // namespace tarnwick
