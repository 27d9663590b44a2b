#pragma once
// Converting one picture file, as an outcome the command line only presents.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/byte_source.h"
#include "core/error.h"
#include "core/file_identity.h"
#include "core/picture.h"
#include "service/picture_writer.h"

namespace tarnwick {

struct ConvertOutcome {
    enum class Kind { Converted, NotRecognised, Failed };
    Kind kind = Kind::Failed;
    std::string output;  // the file written, when converted
    // Why not: the loader's error for a file that is no picture, or what stopped the write.
    std::optional<Error> error;
};

// Runs just before the write, for the output's sake (making its folder, say); an error
// there fails the file.
using PrepareOutput = std::function<Status(const std::string& output)>;

// Writes `picture` as `output`, never over one of `inputs` (refused, with nothing written).
Status WritePictureFile(const Picture& picture, const std::string& output, const PictureWriter& writer,
                        const InputIdentities& inputs, const PrepareOutput& prepare = {});

// Writes the picture of the CEL, IMAG or banner `source` holds (a stream's or animation's
// first frame) as `outputBase` + the writer's extension, never over one of `inputs`. A file that
// cannot be read fails; one that is no picture is not recognised.
ConvertOutcome ConvertPictureFile(std::shared_ptr<ByteSource> source, const std::string& outputBase,
                                  const PictureWriter& writer, const InputIdentities& inputs,
                                  const PrepareOutput& prepare = {});
ConvertOutcome ConvertPictureFile(const std::string& path, const std::string& outputBase, const PictureWriter& writer,
                                  const InputIdentities& inputs, const PrepareOutput& prepare = {});

}  // namespace tarnwick
