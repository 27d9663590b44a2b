/*
 * Turns cel animations, streamed animations and slide shows into sequences that give one decoded
 * picture and its display time per call, and finds out which of them a source holds. Each opener
 * parses the container, builds its sequence and decodes frame 0 before returning, so a broken
 * first picture refuses the file at once; later frames are decoded when asked for. The sequences
 * share ownership of the image or source they read from. OpenFileFrames asks the readers in a set
 * order, and NotThisKind from one passes the source on to the next.
 */
#include "load/anim_frames.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "core/bytes.h"
#include "core/file_image.h"
#include "formats/anim.h"
#include "formats/cel_picture.h"
#include "formats/cel_reader.h"
#include "load/reader_order.h"
#include "stream/chunk_walker.h"
#include "stream/join.h"
#include "stream/sanm.h"

namespace tarnwick {
namespace {

constexpr uint32_t kSanmTag = MakeTag("SANM");
constexpr uint32_t kJoinTag = MakeTag("JOIN");

int32_t StreamTicksToMilliseconds(uint32_t ticks) {
    // Zero stands for an unknown duration, which is what a slide without a later one after it
    // passes, and takes the default instead of showing the frame for no time.
    if (ticks == 0) return kDefaultFrameMilliseconds;
    // The factor 1000.0 makes the product a double; in 32-bit integers it would wrap for large
    // tick counts.
    return static_cast<int32_t>(std::lround(ticks * 1000.0 / kStreamTicksPerSecond));
}

FileDescription Described(LoadedKind kind, int32_t width, int32_t height, int32_t bitsPerPixel) {
    FileDescription d;
    d.kind = kind;
    d.width = width;
    d.height = height;
    d.bitsPerPixel = bitsPerPixel;
    return d;
}

// Steps through frames 0 .. count-1 and round again; subclasses decode frame k.
class IndexedFrames : public FrameSequence {
public:
    Result<Frame> Next() override {
        // The position moves on before the decoding, so a frame that fails is passed over by the
        // next call instead of failing again forever. With three frames the calls take 0, 1, 2, 0.
        const std::size_t k = next_;
        next_ = HasFrame(k + 1) ? k + 1 : 0;
        // The exchange empties first_, so the kept picture is handed out once and frame 0 is
        // decoded anew in later rounds.
        if (k == 0 && first_) return *std::exchange(first_, std::nullopt);
        return Decode(k);
    }
    // A first frame not yet handed out stays kept and serves the next call.
    void Rewind() override { next_ = 0; }

    // The first frame must decode, as a picture must for its file to be shown; its size
    // stands for the sequence's. It is kept for the first Next().
    Status Prepare() {
        // Until this has succeeded width() and height() are 0, so a subclass that describes itself
        // by them must be prepared first.
        Result<Frame> first = Decode(0);
        if (!first) return std::move(first).error();
        width_ = first->picture.width();
        height_ = first->picture.height();
        // The move comes last because it takes the picture whose size was just read.
        first_ = std::move(first).value();
        return {};
    }

protected:
    // Asks whether one frame exists, apart from the full count, so that a sequence whose count is
    // costly can override it with a shorter look ahead.
    virtual bool HasFrame(std::size_t k) const { return k < FrameCount(); }
    virtual Result<Frame> Decode(std::size_t k) = 0;
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    std::size_t next_ = 0;
    std::optional<Frame> first_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// Holds the whole file in memory; anim_ keeps the places of the frames, and each decode builds a
// cel from those bytes.
class AnimFrames final : public IndexedFrames {
public:
    AnimFrames(std::shared_ptr<const FileImage> image, AnimFile anim) : image_(std::move(image)), anim_(std::move(anim)) {}

    FileDescription DescribeUncounted() const override {
        return Described(LoadedKind::Anim, width(), height(), FirstFrameBits());
    }
    std::size_t FrameCount() const override { return anim_.frames.size(); }
    std::optional<Error> CutShort() const override { return anim_.cutShort; }

protected:
    Result<Frame> Decode(std::size_t k) override {
        Result<Picture> picture = PictureOfCel(AnimFrameCel(image_->bytes.get(), image_->size, anim_.frames[k]));
        if (!picture) return std::move(picture).error();
        // The header's frame time is in sixtieths of a second: 4 gives 4 * 1000 / 60 = 66.7,
        // rounded to 67 ms. Zero or less takes the film default.
        const int32_t ms = anim_.frameSixtieths > 0 ? static_cast<int32_t>(std::lround(anim_.frameSixtieths * 1000.0 / 60))
                                                    : kFilmDefaultFrameMilliseconds;
        return Frame{std::move(picture).value(), ms};
    }

private:
    // PRE0 stands in the control block, or as the first word of the pixel data.
    int32_t FirstFrameBits() const {
        // The control block's words start 12 bytes after ccbAt with the flags, and word n lies 4 *
        // n bytes further on. Without the preamble flag the same word is taken 8 bytes after
        // pdatAt.
        const uint8_t* b = image_->bytes.get();
        const AnimFrame& f = anim_.frames.front();
        const uint32_t flags = static_cast<uint32_t>(ReadBE32(b + f.ccbAt + 12));
        const uint32_t pre0 = static_cast<uint32_t>(
            (flags & kCcbPreambleInCcbFlag) ? ReadBE32(b + f.ccbAt + 12 + 4 * kCcbPre0) : ReadBE32(b + f.pdatAt + 8));
        return kBitsPerPixelByDepth[pre0 & kPre0DepthMask];
    }

    std::shared_ptr<const FileImage> image_;  // the slack after the end covers the reads above
    AnimFile anim_;
};

// One channel of a streamed animation; the channels share the open source.
class SanmFrames final : public IndexedFrames {
public:
    SanmFrames(std::shared_ptr<ByteSource> source, std::shared_ptr<const SanmStream> stream, std::size_t channel)
        : source_(std::move(source)), stream_(std::move(stream)), channel_(stream_->channels[channel]) {}

    // The cels are shown as 16-bit pictures.
    FileDescription DescribeUncounted() const override {
        // The size comes from the control block of the channel's first frame, not from width() and
        // height(): those stay 0 in the channels after the first, which are opened without
        // Prepare.
        const auto& ccb = stream_->ccbs[channel_.frames.front().ccb];
        FileDescription d =
            Described(LoadedKind::Sanm, static_cast<int32_t>(ccb[15]), static_cast<int32_t>(ccb[16]), 16);
        d.framesPerSecond = channel_.framesPerSecond;
        return d;
    }
    std::size_t FrameCount() const override { return channel_.frames.size(); }
    // The cut belongs to the stream as a whole, so each channel reports the same one.
    std::optional<Error> CutShort() const override { return stream_->cutShort; }
    std::string Label() const override { return std::to_string(channel_.channel); }

protected:
    Result<Frame> Decode(std::size_t k) override {
        const SanmFrame& f = channel_.frames[k];
        Result<FileImage> cel = SanmFrameCel(*source_, *stream_, f);
        if (!cel) return std::move(cel).error();
        Result<Picture> picture = PictureOfCel(*cel);
        // The picture reader sees just the cel's bytes, so its error is given the cel's place in
        // the stream.
        if (!picture) return std::move(picture).error().AtOffset(f.celAt);
        return Frame{std::move(picture).value(), StreamTicksToMilliseconds(f.duration)};
    }

private:
    std::shared_ptr<ByteSource> source_;
    std::shared_ptr<const SanmStream> stream_;
    // Refers into *stream_, which the pointer above keeps alive. It must stay declared after
    // stream_, since the constructor reads it through that member once the parameter has been
    // moved from.
    const SanmChannel& channel_;
};

// The IMAG pictures a stream joins, its walk going no further than the slides asked for:
// opened, it has found the first two (the second tells how long the first stays). A
// refusal of the walk after the first slide cuts the show short there.
class SlideFrames final : public IndexedFrames {
public:
    explicit SlideFrames(std::shared_ptr<ByteSource> source)
        : source_(std::move(source)), slides_(*source_, MakeTag("IMAG")) {}

    // Refused as the walk refuses before the first slide; NotThisKind without one.
    Status FindFirst() {
        // The order tells two failures apart: a walk that was refused passes on its own error,
        // while one that ended quietly without a picture is NotThisKind.
        if (slides_.Reach(0)) return {};
        if (slides_.refusal()) return *slides_.refusal();
        return MakeError(ErrorCode::NotThisKind, "no pictures in the joined data");
    }

    FileDescription DescribeUncounted() const override { return Described(LoadedKind::Slides, width(), height(), 16); }
    bool Counted() const override { return slides_.Over(); }
    std::size_t FrameCount() const override {
        // Walks the rest of the stream, which may be long. Counted() tells beforehand whether that
        // walk is already over.
        slides_.ReachEnd();
        return slides_.Found();
    }
    std::optional<Error> CutShort() const override {
        slides_.ReachEnd();
        return slides_.CutShort();
    }
    std::optional<uint32_t> StreamTime(std::size_t k) const override {
        if (!slides_.Reach(k)) return std::nullopt;
        return slides_[k].time;
    }

protected:
    // Reaches no further than slide k, where the inherited test would call FrameCount() and walk
    // to the end.
    bool HasFrame(std::size_t k) const override { return slides_.Reach(k); }
    Result<Frame> Decode(std::size_t k) override {
        // A slide stays until the stream time of the next one.
        const bool followed = slides_.Reach(k + 1);
        const uint32_t time = slides_[k].time;
        // Slides at 240 and 720 give 480 ticks. The comparison keeps the unsigned difference from
        // wrapping when the next time is not later; such a slide, like the last one, gets 0 and
        // with it the default duration.
        const uint32_t ticks = followed && slides_[k + 1].time > time ? slides_[k + 1].time - time : 0;
        Result<std::vector<uint8_t>> data = ReadJoinedData(*source_, slides_[k]);
        if (!data) return std::move(data).error();
        Result<Picture> picture = PictureOfImag(*data);
        if (!picture) return std::move(picture).error();
        return Frame{std::move(picture).value(), StreamTicksToMilliseconds(ticks)};
    }

private:
    std::shared_ptr<ByteSource> source_;
    // Walked on as far as a slide, or the count, is asked for.
    mutable JoinedIndex slides_;
};

FrameSequences One(std::unique_ptr<FrameSequence> sequence) {
    FrameSequences one;
    one.push_back(std::move(sequence));
    return one;
}

Result<FrameSequences> OpenSanmFrames(const std::shared_ptr<ByteSource>& source) {
    Result<SanmStream> stream = ReadSanm(*source);
    if (!stream) return std::move(stream).error();
    auto shared = std::make_shared<const SanmStream>(std::move(stream).value());
    // Channel 0 alone is prepared and decides whether the file opens. A first frame that does not
    // decode in a later channel shows itself at that channel's first Next().
    auto first = std::make_unique<SanmFrames>(source, shared, 0);
    if (Status ready = first->Prepare(); !ready) return std::move(ready).error();
    FrameSequences channels = One(std::move(first));
    for (std::size_t c = 1; c < shared->channels.size(); ++c)
        channels.push_back(std::make_unique<SanmFrames>(source, shared, c));
    return channels;
}

Result<FrameSequences> OpenSlideFrames(const std::shared_ptr<ByteSource>& source) {
    auto frames = std::make_unique<SlideFrames>(source);
    // Must come before Prepare(), whose Decode(0) reads slide 0 without asking whether there is
    // one.
    if (Status found = frames->FindFirst(); !found) return std::move(found).error();
    if (Status ready = frames->Prepare(); !ready) return std::move(ready).error();
    return One(std::move(frames));
}

// Whichever of a streamed animation's and a slide show's chunks the stream sends first;
// none when it sends neither.
std::optional<uint32_t> FirstFramesChunk(ByteSource& source) {
    // A walker of its own, so the openers start again from the beginning. Chunks that are not
    // whole do not decide the kind.
    ChunkWalker walker(source);
    while (const std::optional<StreamChunk> chunk = walker.Next())
        if (chunk->Whole() && (chunk->type == kSanmTag || chunk->type == kJoinTag)) return chunk->type;
    return std::nullopt;
}

// The kind whose chunks come first is asked first, so that a slide show is not walked to
// its end in search of an animation; errors do not name the source yet.
Result<FrameSequences> StreamedFrames(const std::shared_ptr<ByteSource>& source) {
    const std::optional<uint32_t> first = FirstFramesChunk(*source);
    if (!first) return MakeError(ErrorCode::NotThisKind, "no streamed animation or slide show");
    const auto open = [&](bool slides) { return slides ? OpenSlideFrames(source) : OpenSanmFrames(source); };
    Result<FrameSequences> frames = open(*first == kJoinTag);
    // Any other error means the kind was recognised but its data is bad, and that error is kept.
    // On NotThisKind the other kind is tried, and its result stands whatever it is.
    if (frames || frames.error().code != ErrorCode::NotThisKind) return frames;
    return open(*first != kJoinTag);
}

}  // namespace

// For a slide show this walks the stream to its end to count the pictures; DescribeUncounted()
// spares that.
FileDescription FrameSequence::Describe() const {
    FileDescription d = DescribeUncounted();
    d.frames = static_cast<int64_t>(FrameCount());
    d.cutShort = CutShort();
    return d;
}

Result<FileImage> ReadWholePictureFile(ByteSource& source) {
    static constexpr uint32_t kStreamOnly[] = {MakeTag("SHDR"), MakeTag("FILM"), MakeTag("JOIN"), MakeTag("SNDS"),
                                               MakeTag("CTRL"), MakeTag("FILL"), MakeTag("SANM"), MakeTag("FORM")};
    uint8_t tag[4];
    // A failed or short read of the tag decides nothing here: the source goes on to ReadFileImage,
    // whose result is returned.
    Result<std::size_t> got = source.ReadAt(0, tag, sizeof tag);
    if (got && *got == sizeof tag &&
        std::find(std::begin(kStreamOnly), std::end(kStreamOnly), LoadWord(tag, 0)) != std::end(kStreamOnly))
        return MakeError(ErrorCode::NotThisKind, "a stream, not a picture").InFile(source.Name());
    return ReadFileImage(source);
}

Result<FrameSequences> OpenAnimFrames(std::shared_ptr<const FileImage> image, const std::string& name) {
    // The parse must come before the image is moved into the sequence below.
    Result<AnimFile> anim = ReadAnim(image->bytes.get(), image->size);
    if (!anim) return std::move(anim).error().InFile(name);
    auto frames = std::make_unique<AnimFrames>(std::move(image), std::move(anim).value());
    if (Status ready = frames->Prepare(); !ready) return std::move(ready).error().InFile(name);
    return One(std::move(frames));
}

Result<FrameSequences> OpenStreamedFrames(std::shared_ptr<ByteSource> source) {
    Result<FrameSequences> frames = StreamedFrames(source);
    if (!frames) return std::move(frames).error().InFile(source->Name());
    return frames;
}

Result<FileFrames> OpenFileFrames(std::shared_ptr<ByteSource> source, WithFilm film) {
    for (const Reader reader : kReaderOrder) {
        // Starts as NotThisKind, so a case that merely breaks lets the loop go on to the next
        // reader.
        Result<FrameSequences> opened = MakeError(ErrorCode::NotThisKind, "no frames");
        switch (reader) {
            case Reader::Anim: {
                Result<FileImage> image = ReadWholePictureFile(*source);
                // Of the reading errors CannotOpen alone ends the search. With any other, such as
                // the refusal of a stream by its first tag, opened stays NotThisKind and the later
                // readers get their turn.
                if (image)
                    opened = OpenAnimFrames(std::make_shared<const FileImage>(std::move(image).value()), source->Name());
                else if (image.error().code == ErrorCode::CannotOpen)
                    return std::move(image).error();
                break;
            }
            case Reader::StreamedFrames: opened = OpenStreamedFrames(source); break;
            case Reader::Film: {
                if (film == WithFilm::No) break;
                Result<FilmStream> stream = FilmStream::Open(source);
                // A film comes back as the open stream with no sequences; the other kinds come
                // back as sequences with no film.
                if (stream) return FileFrames{std::move(stream).value(), {}};
                if (!IsNoFilm(stream.error())) return std::move(stream).error();
                break;
            }
            case Reader::Cel:
            case Reader::Imag:
            case Reader::Sound: break;
        }
        if (opened) return FileFrames{std::nullopt, std::move(opened).value()};
        // A reader that knew the kind but found it faulty has the last word, so its error is not
        // hidden by a later NotThisKind.
        if (opened.error().code != ErrorCode::NotThisKind) return std::move(opened).error();
    }
    return MakeError(ErrorCode::NotThisKind, film == WithFilm::Yes ? "no film, animation or slide show in this file"
                                                                   : "no animation or slide show in this file")
        .InFile(source->Name());
}

Result<FrameSequences> OpenFrameSequences(std::shared_ptr<ByteSource> source) {
    Result<FileFrames> frames = OpenFileFrames(std::move(source), WithFilm::No);
    if (!frames) return std::move(frames).error();
    return std::move(frames->sequences);
}

Result<FrameSequences> OpenFrameSequences(const std::string& path) {
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    if (!source) return std::move(source).error();
    return OpenFrameSequences(std::move(source).value());
}

}  // namespace tarnwick
