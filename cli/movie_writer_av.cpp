// The movie writer over libavformat: packets are muxed as they are, nothing is encoded.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <numeric>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "cli/movie_writer.h"
#include "core/output_file.h"

namespace tarnwick::cli {
namespace {

constexpr std::size_t kIoBufferBytes = 64 * 1024;
// Frame chunks larger than this are refused rather than read.
constexpr uint32_t kFrameLimit = 16u << 20;

// libavformat writes into the OutputFile's temporary file; its first failure is kept.
struct Sink {
    OutputFile* out;
    std::optional<Error> failure;
};

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int WritePacket(void* opaque, const uint8_t* data, int size) {
#else
int WritePacket(void* opaque, uint8_t* data, int size) {
#endif
    auto* sink = static_cast<Sink*>(opaque);
    if (auto written = sink->out->Write(data, static_cast<std::size_t>(size)); !written) {
        if (!sink->failure) sink->failure = written.error();
        return AVERROR(EIO);
    }
    return size;
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
    const int fd = static_cast<Sink*>(opaque)->out->fd();
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? st.st_size : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

struct ContextRelease {
    void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};
struct IoRelease {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct PacketRelease {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

Error AvError(const std::string& what, int code, const std::string& target) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return MakeError(ErrorCode::WriteFailed, what + ": " + text).InFile(target);
}

// The largest number of ticks every frame time is a multiple of, so that the time base
// counts them exactly and a container that stores one frame per unit (AVI) gets no gaps.
int64_t TickStep(const FilmIndex& film) {
    int64_t step = 0;
    for (const FilmFrame& frame : film.frames)
        step = std::gcd(step, int64_t{frame.time} - int64_t{film.frames.front().time});
    return step == 0 ? 1 : step;
}

class Muxer {
public:
    Muxer(const std::string& target, OutputFile& out) : target_(target), sink_{&out, std::nullopt} {}

    Status Open(const std::string& container) {
        AVFormatContext* raw = nullptr;
        if (const int rc = avformat_alloc_output_context2(&raw, nullptr, container.c_str(), target_.c_str()); rc < 0)
            return AvError("cannot set up the container", rc, target_);
        context_.reset(raw);
        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
        if (!buffer) return MakeError(ErrorCode::OutOfMemory, "no memory for the output buffer").InFile(target_);
        io_.reset(avio_alloc_context(buffer, kIoBufferBytes, 1, &sink_, nullptr, WritePacket, SeekPacket));
        if (!io_) {
            av_free(buffer);
            return MakeError(ErrorCode::OutOfMemory, "no memory for the output").InFile(target_);
        }
        context_->pb = io_.get();
        context_->flags |= AVFMT_FLAG_CUSTOM_IO;
        packet_.reset(av_packet_alloc());
        if (!packet_) return MakeError(ErrorCode::OutOfMemory, "no memory for a packet").InFile(target_);
        return {};
    }

    AVStream* AddStream() { return avformat_new_stream(context_.get(), nullptr); }

    Status Begin() {
        if (const int rc = avformat_write_header(context_.get(), nullptr); rc < 0) return Failed("cannot begin", rc);
        return {};
    }

    // `pts` and `duration` count `unit`s; the container may have chosen another time base.
    Status Put(AVStream* stream, AVRational unit, const uint8_t* data, std::size_t size, int64_t pts,
               int64_t duration, bool key) {
        if (av_new_packet(packet_.get(), static_cast<int>(size)) < 0)
            return MakeError(ErrorCode::OutOfMemory, "no memory for a packet").InFile(target_);
        std::copy(data, data + size, packet_->data);
        packet_->stream_index = stream->index;
        packet_->pts = packet_->dts = pts;
        packet_->duration = duration;
        packet_->flags = key ? AV_PKT_FLAG_KEY : 0;
        av_packet_rescale_ts(packet_.get(), unit, stream->time_base);
        if (const int rc = av_interleaved_write_frame(context_.get(), packet_.get()); rc < 0)
            return Failed("cannot write a packet", rc);
        return {};
    }

    Status End() {
        if (const int rc = av_write_trailer(context_.get()); rc < 0) return Failed("cannot finish", rc);
        avio_flush(io_.get());
        if (sink_.failure) return *sink_.failure;
        return {};
    }

    AVFormatContext* context() { return context_.get(); }

private:
    Status Failed(const std::string& what, int rc) {
        if (sink_.failure) return *sink_.failure;
        return AvError(what, rc, target_);
    }

    std::string target_;
    Sink sink_;
    // The context is freed before the I/O context it points at.
    std::unique_ptr<AVIOContext, IoRelease> io_;
    std::unique_ptr<AVFormatContext, ContextRelease> context_;
    std::unique_ptr<AVPacket, PacketRelease> packet_;
};

Status WriteSound(Muxer& muxer, AVStream* stream, const Sound& sound, int64_t startPts) {
    const AVRational unit{1, sound.format.rate};
    const auto channels = static_cast<std::size_t>(sound.format.channels);
    std::vector<uint8_t> bytes;
    // One packet per sample chunk; a sound without chunk times goes in one-second packets.
    std::vector<int64_t> starts;
    for (const SoundChunkTime& chunk : sound.chunks) starts.push_back(chunk.firstFrame);
    if (starts.empty())
        for (int64_t at = 0; at < sound.Frames(); at += sound.format.rate) starts.push_back(at);
    starts.push_back(sound.Frames());
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        const int64_t frames = starts[i + 1] - starts[i];
        if (frames <= 0) continue;
        bytes.resize(static_cast<std::size_t>(frames) * channels * 2);
        const int16_t* from = sound.samples.data() + static_cast<std::size_t>(starts[i]) * channels;
        for (std::size_t s = 0; s < bytes.size() / 2; ++s) {
            const auto v = static_cast<uint16_t>(from[s]);
            bytes[2 * s] = static_cast<uint8_t>(v);
            bytes[2 * s + 1] = static_cast<uint8_t>(v >> 8);
        }
        if (auto put = muxer.Put(stream, unit, bytes.data(), bytes.size(), startPts + starts[i], frames, true); !put)
            return put;
    }
    return {};
}

}  // namespace

bool MovieWriterAvailable() { return true; }

Status WriteMovie(const std::string& target, File& streamFile, const FilmIndex& film, const Sound* sound) {
    const std::string container = MovieContainer(target);
    if (container.empty())
        return MakeError(ErrorCode::Usage, "a movie's name ends in .mkv or .avi").InFile(target);
    if (film.frames.empty()) return MakeError(ErrorCode::BadData, "the film has no frames").InFile(target);
    auto out = OutputFile::Create(target);
    if (!out) return std::move(out).error();
    Muxer muxer(target, *out);
    if (auto opened = muxer.Open(container); !opened) return opened;

    const int64_t step = TickStep(film);
    // A step too large for the time base leaves the ticks as they are.
    const int64_t unitTicks = step <= 0xFFFFFF ? step : 1;
    const AVRational tick{static_cast<int>(184 * unitTicks), 44100};
    AVStream* video = muxer.AddStream();
    if (!video) return MakeError(ErrorCode::OutOfMemory, "no memory for a stream").InFile(target);
    video->time_base = tick;
    video->avg_frame_rate = av_inv_q(tick);
    video->r_frame_rate = video->avg_frame_rate;
    video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video->codecpar->codec_id = AV_CODEC_ID_CINEPAK;
    video->codecpar->width = film.width;
    video->codecpar->height = film.height;
    AVStream* audio = nullptr;
    if (sound && !sound->samples.empty()) {
        audio = muxer.AddStream();
        if (!audio) return MakeError(ErrorCode::OutOfMemory, "no memory for a stream").InFile(target);
        audio->time_base = AVRational{1, sound->format.rate};
        AVCodecParameters* p = audio->codecpar;
        p->codec_type = AVMEDIA_TYPE_AUDIO;
        p->codec_id = AV_CODEC_ID_PCM_S16LE;
        p->sample_rate = sound->format.rate;
        av_channel_layout_default(&p->ch_layout, sound->format.channels);
        p->bits_per_coded_sample = 16;
        p->block_align = 2 * sound->format.channels;
        p->bit_rate = int64_t{16} * sound->format.rate * sound->format.channels;
    }
    if (auto begun = muxer.Begin(); !begun) return begun;

    // Sound and pictures share the clock: the first frame's time is 0.
    const int64_t origin = film.frames.front().time;
    if (audio) {
        const int64_t firstTicks = sound->chunks.empty() ? 0 : sound->chunks.front().streamTime - origin;
        const int64_t startPts = av_rescale_q(firstTicks, AVRational{184, 44100}, audio->time_base);
        if (auto written = WriteSound(muxer, audio, *sound, std::max<int64_t>(startPts, 0)); !written) return written;
    }
    // A frame not later than the one before it follows it by one unit.
    std::vector<int64_t> pts(film.frames.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        pts[i] = (film.frames[i].time - origin) / unitTicks;
        if (i > 0) pts[i] = std::max(pts[i], pts[i - 1] + 1);
    }
    std::vector<uint8_t> data;
    for (std::size_t i = 0; i < film.frames.size(); ++i) {
        const FilmFrame& frame = film.frames[i];
        if (frame.dataSize > kFrameLimit)
            return MakeError(ErrorCode::TooLarge, "a frame chunk is too large").InFile(target);
        data.resize(frame.dataSize);
        if (streamFile.ReadAt(frame.dataOffset, data.data(), data.size()) != static_cast<int64_t>(data.size()))
            return SystemError(ErrorCode::CannotOpen, errno, "the stream cannot be read").InFile(target);
        data = PortableCinepakFrame(std::move(data));
        const int64_t duration = i + 1 < pts.size() ? pts[i + 1] - pts[i] : 1;
        // A Cinepak frame whose first flag bit is clear replaces every codebook.
        const bool key = !data.empty() && (data[0] & 1) == 0;
        if (auto put = muxer.Put(video, tick, data.data(), data.size(), pts[i], duration, key); !put)
            return put;
    }
    if (auto ended = muxer.End(); !ended) return ended;
    return out->Commit();
}

}  // namespace tarnwick::cli
