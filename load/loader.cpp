#include "load/loader.h"

#include "audio/sound_file.h"
#include "audio/stream_sound.h"
#include "core/file_image.h"
#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"
#include "formats/imag.h"
#include "load/anim_frames.h"
#include "load/reader_order.h"
#include "stream/film_index.h"

namespace tarnwick {
namespace {

// Pictures and Show need the picture (Show a sound's samples too); Tell, only what the file is.
enum class Purpose { Pictures, Show, Tell };

FileDescription DescribeCel(const CelFile& cel) {
    FileDescription d;
    d.kind = LoadedKind::Cel;
    d.width = cel.width;
    d.height = cel.height;
    d.bitsPerPixel = cel.BitsPerPixel();
    d.depthCode = static_cast<int32_t>(cel.DepthCode());
    d.coded = !cel.Uncoded();
    d.packed = cel.Packed();
    return d;
}

LoadedFile Told(FileDescription description) {
    LoadedFile loaded;
    loaded.description = std::move(description);
    return loaded;
}

Result<LoadedFile> FromCel(const CelFile& cel) {
    Result<Picture> picture = DecodeCel(cel);
    if (!picture) return std::move(picture).error();
    LoadedFile loaded = Told(DescribeCel(cel));
    loaded.picture = std::move(picture).value();
    return loaded;
}

LoadedFile FromImag(ImagPicture imag) {
    FileDescription d;
    d.kind = imag.kind == ImagKind::Banner ? LoadedKind::Banner : LoadedKind::Imag;
    d.width = imag.picture.width();
    d.height = imag.picture.height();
    d.bitsPerPixel = imag.bitsPerPixel;
    LoadedFile loaded = Told(std::move(d));
    loaded.picture = std::move(imag.picture);
    return loaded;
}

// `streamed`: the sequences walk a stream, whose film index and sound the loaded file carries.
Result<LoadedFile> FromSequences(FrameSequences sequences, const std::shared_ptr<ByteSource>& source, Purpose purpose,
                                 bool streamed) {
    // Shown, a slide show is counted once its first slide is: its frames are found as they
    // are asked for.
    const FrameSequence& front = *sequences.front();
    FileDescription d = purpose == Purpose::Tell || front.Counted() ? front.Describe() : front.DescribeUncounted();
    d.channels = sequences.size();
    if (purpose == Purpose::Tell) {
        if (d.kind == LoadedKind::Slides)
            if (Result<Sound> sound = ReadStreamSound(*source, SoundReading::Count)) d.sound = std::move(sound).value();
        return Told(std::move(d));
    }
    std::unique_ptr<FrameSequence> frames = std::move(sequences.front());
    Result<Frame> first = frames->Next();
    if (!first) return std::move(first).error();
    LoadedFile loaded = Told(std::move(d));
    loaded.picture = std::move(first->picture);
    loaded.firstMilliseconds = first->milliseconds;
    loaded.frames = std::move(frames);
    if (streamed) loaded.contents = std::make_unique<StreamContents>(source);
    return loaded;
}

LoadedFile FromFilm(FilmStream stream, const std::shared_ptr<ByteSource>& source, Purpose purpose) {
    FileDescription d = DescribeFilm(stream);
    if (purpose == Purpose::Tell) {
        if (const Result<FilmIndex> film = IndexFilm(*source)) d.filmFramesPerSecond = film->FramesPerSecond();
        if (Result<Sound> sound = ReadStreamSound(*source, SoundReading::Count)) d.sound = std::move(sound).value();
        return Told(std::move(d));
    }
    LoadedFile loaded = Told(std::move(d));
    loaded.stream.emplace(std::move(stream));
    loaded.contents = std::make_unique<StreamContents>(source);
    return loaded;
}

// The readers in their order; the first that takes the source gives the file.
Result<LoadedFile> Load(const std::shared_ptr<ByteSource>& source, Purpose purpose) {
    const std::string name = source->Name();
    const bool telling = purpose == Purpose::Tell;
    // A reader that knew the file for its own and refused it says more than the last
    // reader's "not this kind"; the first such refusal is kept.
    std::optional<Error> refusal;
    const auto keep = [&](const Error& error) {
        if (!refusal && error.code != ErrorCode::NotThisKind) refusal = error;
    };
    // The readers of whole files share one read of the source; a file too large for it may
    // still be a stream.
    Result<FileImage> read = ReadWholePictureFile(*source);
    std::shared_ptr<const FileImage> image;
    if (read) {
        image = std::make_shared<const FileImage>(std::move(read).value());
    } else if (const ErrorCode code = read.error().code;
               code != ErrorCode::TooLarge && code != ErrorCode::OutOfMemory && code != ErrorCode::NotThisKind) {
        // The read itself failed (a damaged hunk of a disc image): no reader can tell, and
        // the file is one that cannot be read, not one of no known kind.
        Error failed = std::move(read).error().InFile(name);
        failed.code = ErrorCode::CannotOpen;
        return failed;
    } else if (telling) {
        keep(read.error());
    }
    Error last = MakeError(ErrorCode::NotThisKind, "no reader knows this file");
    for (const Reader reader : kReaderOrder) {
        switch (reader) {
            case Reader::Anim: {
                if (!image) break;
                Result<FrameSequences> anim = OpenAnimFrames(image, name);
                if (anim) return FromSequences(std::move(anim).value(), source, purpose, false);
                // Shown, one whose frames fail is the CEL it starts with.
                if (telling) keep(anim.error());
                break;
            }
            case Reader::Cel: {
                if (!image) break;
                Result<CelFile> cel = ReadCel(*image);
                if (!cel) {
                    keep(cel.error());
                    break;
                }
                if (telling) return Told(DescribeCel(*cel));
                // A CEL of a depth that is not decoded is no other kind of file either.
                if (cel->BitsPerPixel() < 0) return DecodeCel(*cel).error().InFile(name);
                Result<LoadedFile> loaded = FromCel(*cel);
                if (loaded) return loaded;
                keep(loaded.error());
                break;
            }
            case Reader::Imag: {
                if (!image) break;
                Result<ImagPicture> imag = ReadImag(*image);
                if (imag) return FromImag(std::move(imag).value());
                keep(imag.error());
                break;
            }
            case Reader::StreamedFrames: {
                Result<FrameSequences> frames = OpenStreamedFrames(source);
                if (frames) return FromSequences(std::move(frames).value(), source, purpose, true);
                if (telling) keep(frames.error());
                break;
            }
            case Reader::Film: {
                Result<FilmStream> stream = FilmStream::Open(source);
                if (stream) return FromFilm(std::move(stream).value(), source, purpose);
                keep(stream.error());
                last = std::move(stream).error();
                break;
            }
            case Reader::Sound: {
                if (purpose == Purpose::Pictures) break;
                Result<Sound> sound = ReadSound(*source, telling ? SoundReading::Count : SoundReading::Decode);
                if (!sound) {
                    keep(sound.error());
                    break;
                }
                FileDescription d;
                d.kind = LoadedKind::Sound;
                if (telling) {
                    d.sound = std::move(sound).value();
                    return Told(std::move(d));
                }
                d.sound = SoundFacts(*sound);
                LoadedFile loaded = Told(std::move(d));
                loaded.sound = std::move(sound).value();
                return loaded;
            }
        }
    }
    return (refusal ? std::move(*refusal) : std::move(last)).InFile(name);
}

}  // namespace

Result<LoadedFile> LoadResourceFile(std::shared_ptr<ByteSource> source) { return Load(source, Purpose::Pictures); }

Result<LoadedFile> LoadResourceFile(const std::string& path) {
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    if (!source) return std::move(source).error().InFile(path);
    return LoadResourceFile(std::move(source).value());
}

Result<LoadedFile> LoadPictureOrSound(std::shared_ptr<ByteSource> source) { return Load(source, Purpose::Show); }

Result<FileDescription> DescribeFile(std::shared_ptr<ByteSource> source) {
    Result<LoadedFile> told = Load(source, Purpose::Tell);
    if (!told) return std::move(told).error();
    return std::move(told->description);
}

}  // namespace tarnwick
