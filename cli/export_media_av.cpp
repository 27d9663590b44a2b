// The export's animated PNG, Matroska and WebM files, through libavformat and libavcodec.

#include <cstdio>
#include <functional>
#include <vector>

#include "cli/av_encoder.h"
#include "cli/av_library.h"
#include "cli/av_muxer.h"
#include "cli/export_media.h"
#include "cli/movie_writer.h"
#include "core/display.h"
#include "core/output_file.h"
#include "stream/film_stream.h"
#include "stream/stream_clock.h"

namespace tarnwick::cli {
namespace {

// The rate of the Opus encoder and also its clock: with a time base of 1/48000, sound times count
// samples.
constexpr int kOpusRate = 48000;

// A dictionary of options, freed on every way out.
struct Options {
    // The library table is held by reference and has to outlive this object, whose destructor
    // calls through it. av_dict_set may allocate the dictionary anew, hence the address of
    // entries; with flags 0 it copies key and value, so temporaries can be passed.
    const AvLibrary& av;
    AVDictionary* entries = nullptr;
    ~Options() { av.av_dict_free(&entries); }
    void Set(const char* key, const std::string& value) { av.av_dict_set(&entries, key, value.c_str(), 0); }
};

// Holds the loaded library table that the muxers and encoders of each call work through.
// WriteAnimation and WriteWebFilm follow one order: create the output, open the muxer, open the
// encoders, begin, send frames, drain, end, commit. An error returns at once, so Commit is not
// reached after a failed step.
class AvExportMedia final : public ExportMedia {
public:
    explicit AvExportMedia(AvLibrary av) : av_(std::move(av)) {}

    // The first frame is read ahead of the loop because the encoder needs the picture size before
    // the file can begin; the loop then takes it as frame 0 instead of asking for another. Rewind
    // makes the result independent of how far the sequence was read before.
    Status WriteAnimation(const std::string& target, FrameSequence& frames,
                          const std::function<bool()>& cancelled) const override {
        frames.Rewind();
        const std::size_t count = frames.FrameCount();
        Result<Frame> first = frames.Next();
        if (!first) return std::move(first).error();
        const int32_t width = first->picture.width(), height = first->picture.height();
        Result<OutputFile> out = OutputFile::Create(target, Naming::FromInput);
        if (!out) return std::move(out).error();
        // The muxer refers to the output and the encoder to the muxer. Declared in this order,
        // they are destroyed in reverse, each before what it refers to.
        Muxer muxer(av_, target, *out);
        if (Status opened = muxer.Open("apng"); !opened) return opened;
        AvEncoder encoder(av_, muxer, target);
        constexpr AVRational kMilliseconds{1, 1000};
        if (Status opened = encoder.Open("apng", [&](AVCodecContext* c) {
                c->width = width;
                c->height = height;
                c->pix_fmt = AV_PIX_FMT_RGBA;
                c->time_base = kMilliseconds;
            });
            !opened)
            return opened;
        // Each frame stays until the next one's time, the last for its own (told just before
        // the end, when it is known); then the loop starts over, without end.
        Options options{av_};
        options.Set("plays", "0");
        if (Status begun = muxer.Begin(&options.entries); !begun) return begun;
        int64_t pts = 0, milliseconds = 1;
        for (std::size_t k = 0; k < count; ++k) {
            Result<Frame> frame = k == 0 ? std::move(first) : frames.Next();
            if (!frame) return std::move(frame).error();
            if (cancelled()) return MakeError(ErrorCode::Refused, "cancelled").InFile(target);
            // The encoder and the row buffer are sized from the first frame, so a frame of another
            // size ends the file with an error.
            if (frame->picture.width() != width || frame->picture.height() != height)
                return MakeError(ErrorCode::Unsupported, "the frames are not all of one size").InFile(target);
            // At least 1 ms, so that no two frames share a time. Frames of 100, 0 and 50 ms get
            // the times 0, 100 and 101, and the last one's 50 ms becomes a final_delay of
            // "50/1000".
            milliseconds = std::max<int32_t>(frame->milliseconds, 1);
            Result<AVFrame*> encoded = encoder.Frame();
            if (!encoded) return std::move(encoded).error();
            std::vector<uint32_t> row(static_cast<std::size_t>(width));
            for (int32_t y = 0; y < height; ++y) {
                PictureRowToBitmap(frame->picture, y, row.data());
                // Rows are found through linesize, which may be larger than width * 4 because the
                // library can pad them.
                uint8_t* to = (*encoded)->data[0] + static_cast<std::ptrdiff_t>(y) * (*encoded)->linesize[0];
                // The top byte of a bitmap word is the inverse of alpha, below it come red, green
                // and blue: 0x00FF8040 is written as FF 80 40 FF, opaque, and a top byte of 0xFF
                // gives alpha 0.
                for (const uint32_t w : row) {
                    *to++ = static_cast<uint8_t>(w >> 16);
                    *to++ = static_cast<uint8_t>(w >> 8);
                    *to++ = static_cast<uint8_t>(w);
                    *to++ = static_cast<uint8_t>(255 - (w >> 24));
                }
            }
            (*encoded)->pts = pts;
            if (Status sent = encoder.Send(*encoded); !sent) return sent;
            pts += milliseconds;
        }
        // A null frame drains the packets the encoder still holds, which have to reach the muxer
        // before End.
        if (Status drained = encoder.Send(nullptr); !drained) return drained;
        muxer.SetOption("final_delay", std::to_string(milliseconds) + "/1000");
        if (Status ended = muxer.End(); !ended) return ended;
        return out->Commit();
    }

    Status WriteFilm(const std::string& target, ByteSource& stream, const FilmIndex& film,
                     const Sound* sound) const override {
        // WriteMovie does the whole job, so neither av_ nor a cancel check is used here; what is
        // chosen is the FLAC sound.
        return WriteMovie(target, Naming::FromInput, stream, film, sound, MovieSound::Flac);
    }

    Status WriteWebFilm(const std::string& target, std::shared_ptr<ByteSource> source, const Sound* sound,
                        const std::function<bool()>& cancelled) const override;

private:
    AvLibrary av_;
};

// The scaler's context, freed on every way out.
struct Scaler {
    const AvLibrary& av;
    SwsContext* context = nullptr;
    ~Scaler() {
        if (context) av.sws_freeContext(context);
    }
};

// Decodes the film picture by picture and encodes it anew. All times are counted from the first
// picture's stream time, and the sound goes in whole before the first picture does.
Status AvExportMedia::WriteWebFilm(const std::string& target, std::shared_ptr<ByteSource> source, const Sound* sound,
                                   const std::function<bool()>& cancelled) const {
    // A null function pointer means libswscale is not there. Asked first, so no output file is
    // created in vain.
    if (!av_.sws_getContext) return MakeError(ErrorCode::Unsupported, "films for browsers need libswscale").InFile(target);
    Result<FilmStream> stream = FilmStream::Open(std::move(source));
    if (!stream) return std::move(stream).error();
    // An opened stream already stands on its first picture, so size and origin can be read without
    // calling Next.
    const int32_t width = stream->picture().width(), height = stream->picture().height();
    Result<OutputFile> out = OutputFile::Create(target, Naming::FromInput);
    if (!out) return std::move(out).error();
    Muxer muxer(av_, target, *out);
    if (Status opened = muxer.Open("webm"); !opened) return opened;
    // Stream ticks, of which a second has kStreamTicksPerSecond.
    const AVRational tick{kSamplesPerStreamTick, kAudioClockHz};
    AvEncoder video(av_, muxer, target);
    if (Status opened = video.Open("libvpx-vp9", [&](AVCodecContext* c) {
            c->width = width;
            c->height = height;
            c->pix_fmt = AV_PIX_FMT_YUV420P;
            c->time_base = tick;
            // For libvpx-vp9 a bit rate of 0 together with crf means constant quality rather than
            // a target size. The deadline and cpu-used settings trade compression for speed.
            c->bit_rate = 0;
            c->thread_count = 1;
            av_.av_opt_set(c->priv_data, "crf", "32", 0);
            av_.av_opt_set(c->priv_data, "deadline", "realtime", 0);
            av_.av_opt_set(c->priv_data, "cpu-used", "8", 0);
        });
        !opened)
        return opened;
    AvEncoder audio(av_, muxer, target);
    // Without samples, or with more than two channels, the film is written silent rather than
    // refused.
    const bool heard = sound && !sound->samples.empty() && sound->format.channels <= 2;
    if (heard)
        if (Status opened = audio.Open("libopus", [&](AVCodecContext* c) {
                c->sample_fmt = AV_SAMPLE_FMT_S16;
                c->sample_rate = kOpusRate;
                av_.av_channel_layout_default(&c->ch_layout, sound->format.channels);
                c->time_base = AVRational{1, kOpusRate};
                c->bit_rate = 48000 * sound->format.channels;
            });
            !opened)
            return opened;
    // Both encoders have to be open by now, as the header describes the streams of the file.
    if (Status begun = muxer.Begin(); !begun) return begun;
    const int64_t origin = stream->frameTime();
    if (heard) {
        const int64_t firstTicks = sound->chunks.empty() ? 0 : int64_t{sound->chunks.front().streamTime} - origin;
        // Sound starting half a second after the first picture begins at 24000; sound starting
        // before it is moved to 0, since the file's times begin there.
        const int64_t startPts = std::max<int64_t>(av_.av_rescale_q(firstTicks, tick, AVRational{1, kOpusRate}), 0);
        if (Status encoded = audio.EncodeSound(*sound, startPts); !encoded) return encoded;
    }
    // Source and target have the same size, so this changes just the pixel format: four bytes a
    // pixel, the fourth unused, into planes with the colour at half resolution.
    Scaler scaler{av_, av_.sws_getContext(width, height, AV_PIX_FMT_BGR0, width, height, AV_PIX_FMT_YUV420P,
                                          SWS_BILINEAR, nullptr, nullptr, nullptr)};
    if (!scaler.context) return MakeError(ErrorCode::OutOfMemory, "no memory for the scaler").InFile(target);
    int64_t last = -1;
    const auto put = [&]() -> Status {
        // A pause at a stream header brings no new picture, so there is nothing to encode and that
        // is no error.
        if (stream->pausedAtStreamHeader()) return {};
        if (cancelled()) return MakeError(ErrorCode::Refused, "cancelled").InFile(target);
        Result<AVFrame*> frame = video.Frame();
        if (!frame) return std::move(frame).error();
        const auto* pixels = reinterpret_cast<const uint8_t*>(stream->picture().pixels());
        const int stride = width * 4;
        av_.sws_scale(scaler.context, &pixels, &stride, 0, height, (*frame)->data, (*frame)->linesize);
        // Times have to rise strictly for the encoder. Stream times 0, 40, 40, 80 become 0, 40,
        // 41, 80; starting last at -1 lets the first picture have 0.
        last = std::max<int64_t>(int64_t{stream->frameTime()} - origin, last + 1);
        (*frame)->pts = last;
        return video.Send(*frame);
    };
    if (Status first = put(); !first) return first;
    for (int64_t previous = stream->offset();;) {
        const Status next = stream->Next();
        // After its last frame the stream may return to the start, seen as an offset that does not
        // grow: 100, 200, 100 ends the loop at the third. An error other than NotFound that still
        // moved forward skips that picture and goes on, and the growing offset keeps this from
        // running for ever.
        if (stream->offset() <= previous || (!next && next.error().code == ErrorCode::NotFound)) break;
        previous = stream->offset();
        if (next)
            if (Status sent = put(); !sent) return sent;
    }
    if (Status drained = video.Send(nullptr); !drained) return drained;
    if (Status ended = muxer.End(); !ended) return ended;
    return out->Commit();
}

}  // namespace

Result<std::unique_ptr<ExportMedia>> OpenExportMedia() {
    Result<AvLibrary> av = AvLibrary::Open();
    if (!av) return std::move(av).error();
    // The log is redirected while av still holds the table; the next line moves it into the
    // returned object.
    SendAvLogToStderr(*av, "export");
    return std::unique_ptr<ExportMedia>(std::make_unique<AvExportMedia>(std::move(*av)));
}

}  // namespace tarnwick::cli
