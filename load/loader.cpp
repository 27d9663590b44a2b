#include "load/loader.h"

#include "core/file_image.h"
#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"
#include "formats/imag.h"
#include "load/anim_frames.h"

namespace tarnwick {
namespace {

Error Folded(Error error, const std::string& name) {
    error.legacyCode = 1;
    return std::move(error).InFile(name);
}

Result<LoadedFile> FromCel(CelFile cel) {
    Result<Picture> picture = DecodeCel(cel);
    if (!picture) return std::move(picture).error();
    LoadedFile loaded;
    loaded.kind = LoadedKind::Cel;
    loaded.picture = std::move(picture).value();
    loaded.bitsPerPixel = cel.BitsPerPixel();
    loaded.coded = !cel.Uncoded();
    loaded.packed = cel.Packed();
    return loaded;
}

Result<LoadedFile> FromSequences(FrameSequences sequences, std::unique_ptr<StreamContents> contents = nullptr) {
    std::unique_ptr<FrameSequence> frames = std::move(sequences.front());
    Result<Frame> first = frames->Next();
    if (!first) return std::move(first).error();
    LoadedFile loaded;
    loaded.kind = LoadedKind::Animation;
    loaded.picture = std::move(first->picture);
    loaded.firstMilliseconds = first->milliseconds;
    loaded.frames = std::move(frames);
    loaded.contents = std::move(contents);
    return loaded;
}

// A reader that knew the file for its own and refused it says more than the last reader's
// "not this kind"; the first such refusal is kept.
void KeepTelling(std::optional<Error>& telling, const Error& error) {
    if (!telling && error.code != ErrorCode::NotThisKind) telling = error;
}

// CEL first, then IMAG; NotThisKind when the file is neither.
Result<LoadedFile> FromPictureReaders(const FileImage& image, const std::string& name, std::optional<Error>& telling) {
    Result<CelFile> cel = ReadCel(image);
    if (cel) {
        // A CEL of a depth that is not decoded is no other kind of file either.
        if (cel->BitsPerPixel() < 0) return Folded(DecodeCel(*cel).error(), name);
        Result<LoadedFile> loaded = FromCel(std::move(cel).value());
        if (loaded) return loaded;
        KeepTelling(telling, loaded.error());
    } else {
        KeepTelling(telling, cel.error());
    }
    Result<ImagPicture> imag = ReadImag(image);
    if (!imag) {
        KeepTelling(telling, imag.error());
        return MakeError(ErrorCode::NotThisKind, "not a picture");
    }
    LoadedFile loaded;
    loaded.kind = imag->kind == ImagKind::Banner ? LoadedKind::Banner : LoadedKind::Imag;
    loaded.picture = std::move(imag->picture);
    loaded.bitsPerPixel = imag->bitsPerPixel;
    return loaded;
}

}  // namespace

const char* LoadedKindName(LoadedKind kind) {
    switch (kind) {
        case LoadedKind::Cel: return "CEL";
        case LoadedKind::Imag: return "IMAG";
        case LoadedKind::Banner: return "BANNER";
        case LoadedKind::Stream: return "STREAM";
        case LoadedKind::Animation: return "ANIMATION";
    }
    return "";
}

Result<LoadedFile> LoadResourceFile(std::shared_ptr<ByteSource> source) {
    const std::string name = source->Name();
    // The readers of whole files share one read of the source; a file too large for it may
    // still be a stream.
    Result<FileImage> read = ReadWholePictureFile(*source);
    std::optional<Error> telling;
    if (read) {
        const auto image = std::make_shared<const FileImage>(std::move(read).value());
        // An animation's first chunks are a CEL's, so it is asked first; one whose frames fail
        // is shown as the CEL it starts with.
        if (Result<FrameSequences> animation = OpenAnimFrames(image, name)) return FromSequences(std::move(*animation));
        Result<LoadedFile> picture = FromPictureReaders(*image, name, telling);
        if (picture || picture.error().code != ErrorCode::NotThisKind) return picture;
    } else if (read.error().code == ErrorCode::CannotOpen) {
        return Folded(std::move(read).error(), name);
    }
    auto contents = std::make_unique<StreamContents>(source);
    if (Result<FrameSequences> animation = OpenStreamedFrames(source))
        return FromSequences(std::move(*animation), std::move(contents));
    Result<FilmStream> stream = FilmStream::Open(std::move(source));
    if (!stream) {
        KeepTelling(telling, stream.error());
        return Folded(telling ? std::move(*telling) : std::move(stream).error(), name);
    }
    LoadedFile loaded;
    loaded.kind = LoadedKind::Stream;
    loaded.bitsPerPixel = 24;
    loaded.stream.emplace(std::move(stream).value());
    loaded.contents = std::move(contents);
    return loaded;
}

Result<LoadedFile> LoadResourceFile(const std::string& path) {
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    if (!source) return Folded(std::move(source).error(), path);
    return LoadResourceFile(std::move(source).value());
}

}  // namespace tarnwick
