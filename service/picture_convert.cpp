/*
 * Turns one file into a picture file: the source is loaded, its shown picture taken, and the
 * target checked, prepared and written in that order. The outcome keeps apart a file that could
 * not be read or written and one that was read but not recognised.
 */
#include "service/picture_convert.h"

#include "load/loader.h"

namespace tarnwick {
namespace {

// The kind is left at its default, which is Failed.
ConvertOutcome Failed(Error error) {
    ConvertOutcome outcome;
    outcome.error = std::move(error);
    return outcome;
}

}  // namespace

Status WritePictureFile(const Picture& picture, const std::string& output, const PictureWriter& writer,
                        const InputIdentities& inputs, const PrepareOutput& prepare) {
    // Checked before `prepare` runs, so a refused target does not get its folder made.
    if (Status allowed = inputs.CheckTarget(output); !allowed) return allowed;
    if (prepare) {
        if (Status ready = prepare(output); !ready) return ready;
    }
    return writer.write(output, picture);
}

ConvertOutcome ConvertPictureFile(std::shared_ptr<ByteSource> source, const std::string& outputBase,
                                  const PictureWriter& writer, const InputIdentities& inputs,
                                  const PrepareOutput& prepare) {
    Result<LoadedFile> loaded = LoadResourceFile(std::move(source));
    if (!loaded) {
        // Only a source that cannot be opened counts as failed here; the loader's other errors
        // mark it as not recognised, with their cause kept.
        if (loaded.error().code == ErrorCode::CannotOpen) return Failed(std::move(loaded).error());
        ConvertOutcome outcome = Failed(std::move(loaded).error());
        outcome.kind = ConvertOutcome::Kind::NotRecognised;
        return outcome;
    }
    const std::string output = outputBase + writer.extension;
    if (Status written = WritePictureFile(loaded->shown(), output, writer, inputs, prepare); !written)
        return Failed(std::move(written).error());
    ConvertOutcome outcome;
    outcome.kind = ConvertOutcome::Kind::Converted;
    outcome.output = output;
    return outcome;
}

ConvertOutcome ConvertPictureFile(const std::string& path, const std::string& outputBase, const PictureWriter& writer,
                                  const InputIdentities& inputs, const PrepareOutput& prepare) {
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    if (!source) return Failed(std::move(source).error());
    return ConvertPictureFile(std::move(*source), outputBase, writer, inputs, prepare);
}

}  // namespace tarnwick
