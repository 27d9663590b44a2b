#include "load/anim_frames.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/bytes.h"
#include "core/file_image.h"
#include "formats/anim.h"
#include "formats/cel_picture.h"
#include "formats/cel_reader.h"
#include "stream/chunk_walker.h"
#include "stream/join.h"
#include "stream/sanm.h"

namespace tarnwick {
namespace {


int32_t StreamTicksToMilliseconds(uint32_t ticks) {
    if (ticks == 0) return kDefaultFrameMilliseconds;
    return static_cast<int32_t>(std::lround(ticks * 1000.0 / kStreamTicksPerSecond));
}

std::string Plural(std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string SizeText(int32_t width, int32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

// Steps through frames 0 .. count-1 and round again; subclasses decode frame k.
class IndexedFrames : public FrameSequence {
public:
    Result<Frame> Next() override {
        const std::size_t k = next_;
        next_ = (next_ + 1) % FrameCount();
        return Decode(k);
    }
    void Rewind() override { next_ = 0; }

    // The first frame must decode, as a picture must for its file to be shown; its size
    // stands for the sequence's.
    Status Prepare() {
        Result<Frame> first = Decode(0);
        if (!first) return std::move(first).error();
        size_ = SizeText(first->picture.width(), first->picture.height());
        return {};
    }

protected:
    virtual Result<Frame> Decode(std::size_t k) = 0;
    const std::string& size() const { return size_; }

private:
    std::size_t next_ = 0;
    std::string size_;
};

class AnimFrames final : public IndexedFrames {
public:
    AnimFrames(std::shared_ptr<const FileImage> image, AnimFile anim) : image_(std::move(image)), anim_(std::move(anim)) {}

    std::string Describe() const override {
        std::string text = "ANIM " + size();
        if (const int32_t bits = FirstFrameBits(); bits > 0) text += ", " + std::to_string(bits) + " bpp";
        return text + ", " + Plural(FrameCount(), "frame");
    }
    std::size_t FrameCount() const override { return anim_.frames.size(); }
    std::optional<Error> CutShort() const override { return anim_.cutShort; }

protected:
    Result<Frame> Decode(std::size_t k) override {
        Result<Picture> picture = PictureOfCel(AnimFrameCel(image_->bytes.get(), image_->size, anim_.frames[k]));
        if (!picture) return std::move(picture).error();
        const int32_t ms = anim_.frameSixtieths > 0 ? static_cast<int32_t>(std::lround(anim_.frameSixtieths * 1000.0 / 60))
                                                    : kFilmDefaultFrameMilliseconds;
        return Frame{std::move(picture).value(), ms};
    }

private:
    // PRE0 stands in the control block, or as the first word of the pixel data.
    int32_t FirstFrameBits() const {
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

    std::string Describe() const override {
        const auto& ccb = stream_->ccbs[channel_.frames.front().ccb];
        std::string text = "SANM " + SizeText(static_cast<int32_t>(ccb[15]), static_cast<int32_t>(ccb[16])) + ", " +
                           Plural(FrameCount(), "frame");
        // A header rate of 0 (frames further apart than a second) tells nothing.
        if (channel_.framesPerSecond > 0) text += ", " + std::to_string(channel_.framesPerSecond) + " fps";
        return text;
    }
    std::size_t FrameCount() const override { return channel_.frames.size(); }
    std::optional<Error> CutShort() const override { return stream_->cutShort; }
    std::string Label() const override { return std::to_string(channel_.channel); }

protected:
    Result<Frame> Decode(std::size_t k) override {
        const SanmFrame& f = channel_.frames[k];
        Result<FileImage> cel = SanmFrameCel(*source_, *stream_, f);
        if (!cel) return std::move(cel).error();
        Result<Picture> picture = PictureOfCel(*cel);
        if (!picture) return std::move(picture).error().AtOffset(f.celAt);
        return Frame{std::move(picture).value(), StreamTicksToMilliseconds(f.duration)};
    }

private:
    std::shared_ptr<ByteSource> source_;
    std::shared_ptr<const SanmStream> stream_;
    const SanmChannel& channel_;
};

class SlideFrames final : public IndexedFrames {
public:
    SlideFrames(std::shared_ptr<ByteSource> source, std::vector<JoinedElement> slides, std::optional<Error> cutShort)
        : source_(std::move(source)), slides_(std::move(slides)), cutShort_(std::move(cutShort)) {}

    std::string Describe() const override { return "SLIDES " + size() + ", " + Plural(FrameCount(), "picture"); }
    std::size_t FrameCount() const override { return slides_.size(); }
    std::optional<Error> CutShort() const override { return cutShort_; }
    std::optional<uint32_t> StreamTime(std::size_t k) const override { return slides_[k].time; }

protected:
    Result<Frame> Decode(std::size_t k) override {
        Result<std::vector<uint8_t>> data = ReadJoinedData(*source_, slides_[k]);
        if (!data) return std::move(data).error();
        Result<Picture> picture = PictureOfImag(*data);
        if (!picture) return std::move(picture).error();
        // A slide stays until the stream time of the next one.
        const uint32_t ticks =
            k + 1 < slides_.size() && slides_[k + 1].time > slides_[k].time ? slides_[k + 1].time - slides_[k].time : 0;
        return Frame{std::move(picture).value(), StreamTicksToMilliseconds(ticks)};
    }

private:
    std::shared_ptr<ByteSource> source_;
    std::vector<JoinedElement> slides_;
    std::optional<Error> cutShort_;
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
    auto first = std::make_unique<SanmFrames>(source, shared, 0);
    if (Status ready = first->Prepare(); !ready) return std::move(ready).error();
    FrameSequences channels = One(std::move(first));
    for (std::size_t c = 1; c < shared->channels.size(); ++c)
        channels.push_back(std::make_unique<SanmFrames>(source, shared, c));
    return channels;
}

Result<FrameSequences> OpenSlideFrames(const std::shared_ptr<ByteSource>& source) {
    std::optional<Error> cutShort;
    Result<std::vector<JoinedElement>> joined = ReadJoined(*source, &cutShort);
    if (!joined) return std::move(joined).error();
    std::vector<JoinedElement> slides;
    for (JoinedElement& e : *joined)
        if (e.dataType == MakeTag("IMAG")) slides.push_back(std::move(e));
    if (slides.empty()) return MakeError(ErrorCode::NotThisKind, "no pictures in the joined data");
    auto frames = std::make_unique<SlideFrames>(source, std::move(slides), std::move(cutShort));
    if (Status ready = frames->Prepare(); !ready) return std::move(ready).error();
    return One(std::move(frames));
}

// Streamed animations first, then slide shows; errors do not name the source yet.
Result<FrameSequences> StreamedFrames(const std::shared_ptr<ByteSource>& source) {
    Result<FrameSequences> sanm = OpenSanmFrames(source);
    if (sanm || sanm.error().code != ErrorCode::NotThisKind) return sanm;
    return OpenSlideFrames(source);
}

}  // namespace

Result<FileImage> ReadWholePictureFile(ByteSource& source) {
    static constexpr uint32_t kStreamOnly[] = {MakeTag("SHDR"), MakeTag("FILM"), MakeTag("JOIN"), MakeTag("SNDS"),
                                               MakeTag("CTRL"), MakeTag("FILL"), MakeTag("SANM"), MakeTag("FORM")};
    uint8_t tag[4];
    Result<std::size_t> got = source.ReadAt(0, tag, sizeof tag);
    if (got && *got == sizeof tag &&
        std::find(std::begin(kStreamOnly), std::end(kStreamOnly), LoadWord(tag, 0)) != std::end(kStreamOnly))
        return MakeError(ErrorCode::NotThisKind, "a stream, not a picture").InFile(source.Name());
    return ReadFileImage(source);
}

Result<FrameSequences> OpenAnimFrames(std::shared_ptr<const FileImage> image, const std::string& name) {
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

Result<FrameSequences> OpenFrameSequences(std::shared_ptr<ByteSource> source) {
    Result<FileImage> image = ReadWholePictureFile(*source);
    if (image) {
        Result<FrameSequences> anim =
            OpenAnimFrames(std::make_shared<const FileImage>(std::move(image).value()), source->Name());
        if (anim || anim.error().code != ErrorCode::NotThisKind) return anim;
    } else if (image.error().code == ErrorCode::CannotOpen) {
        return std::move(image).error();
    }
    return OpenStreamedFrames(std::move(source));
}

Result<FrameSequences> OpenFrameSequences(const std::string& path) {
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    if (!source) return std::move(source).error();
    return OpenFrameSequences(std::move(source).value());
}

}  // namespace tarnwick
