#include "load/loader.h"

#include "core/file_image.h"
#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"
#include "formats/imag.h"

namespace tarnwick {
namespace {

Error Folded(Error error, const std::string& path) {
    error.legacyCode = 1;
    return std::move(error).InFile(path);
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

Result<LoadedFile> LoadResourceFile(const std::string& path) {
    if (Result<std::vector<std::unique_ptr<FrameSequence>>> sequences = OpenFrameSequences(path)) {
        std::unique_ptr<FrameSequence> frames = std::move(sequences->front());
        if (Result<Frame> first = frames->Next()) {
            LoadedFile loaded;
            loaded.kind = LoadedKind::Animation;
            loaded.picture = std::move(first->picture);
            frames->playback().delay = FrameTicks(first->milliseconds);
            loaded.firstMilliseconds = first->milliseconds;
            loaded.frames = std::move(frames);
            return loaded;
        }
    }
    {
        // The picture readers share one read of the file.
        Result<FileImage> image = ReadFileImage(path);
        if (image) {
            Result<CelFile> cel = ReadCel(*image);
            if (cel) {
                // A CEL of a depth that is not decoded is no other kind of file either.
                if (cel->BitsPerPixel() < 0) return Folded(DecodeCel(*cel).error(), path);
                Result<LoadedFile> loaded = FromCel(std::move(cel).value());
                if (loaded) return loaded;
            }
            Result<ImagPicture> imag = ReadImag(*image);
            if (imag) {
                LoadedFile loaded;
                loaded.kind = imag->kind == ImagKind::Banner ? LoadedKind::Banner : LoadedKind::Imag;
                loaded.picture = std::move(imag->picture);
                return loaded;
            }
        } else if (image.error().code == ErrorCode::CannotOpen) {
            return Folded(std::move(image).error(), path);
        }
    }
    Result<FilmStream> stream = FilmStream::Open(path);
    if (!stream) return Folded(std::move(stream).error(), path);
    LoadedFile loaded;
    loaded.kind = LoadedKind::Stream;
    loaded.bitsPerPixel = 24;
    loaded.stream.emplace(std::move(stream).value());
    return loaded;
}

}  // namespace tarnwick
