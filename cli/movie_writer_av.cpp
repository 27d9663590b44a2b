// The movie writer over libavformat: packets are muxed as they are, nothing is encoded.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "cli/av_library.h"
#include "cli/movie_writer.h"
#include "core/escaped_name.h"
#include "core/output_file.h"
#include "stream/stream_clock.h"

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


// libavformat's own warnings and errors, each line marked as coming from it.
decltype(&::av_log_format_line2) formatLogLine = nullptr;

void LogLine(void* context, int level, const char* format, va_list args) {
    if (level > AV_LOG_WARNING || !formatLogLine) return;
    char line[1024];
    int prefix = 1;
    if (formatLogLine(context, level, format, args, line, sizeof line, &prefix) < 0) return;
    std::string text = line;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty()) std::fprintf(stderr, "tarnwick-cli movie: libavformat: %s\n", EscapeName(text).c_str());
}

// The largest number of ticks every frame time is a multiple of, so that the time base
// counts them exactly and a container that stores one frame per unit (AVI) gets no gaps.
int64_t TickStep(const FilmIndex& film) {
    int64_t step = 0;
    for (const FilmFrame& frame : film.frames)
        step = std::gcd(step, int64_t{frame.time} - int64_t{film.frames.front().time});
    return step == 0 ? 1 : step;
}

// The muxer's context, its I/O context and a packet, released together.
class Muxer {
public:
    Muxer(const AvLibrary& av, const std::string& target, OutputFile& out)
        : av_(av), target_(target), out_(out), sink_{&out, std::nullopt} {}
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;
    ~Muxer() {
        if (context_) av_.avformat_free_context(context_);
        if (io_) {
            av_.av_freep(&io_->buffer);
            av_.avio_context_free(&io_);
        }
        if (packet_) av_.av_packet_free(&packet_);
    }

    Status Open(const std::string& container) {
        if (const int rc = av_.avformat_alloc_output_context2(&context_, nullptr, container.c_str(), target_.c_str());
            rc < 0)
            return Failed("cannot set up the container", rc);
        auto* buffer = static_cast<unsigned char*>(av_.av_malloc(kIoBufferBytes));
        if (!buffer) return MakeError(ErrorCode::OutOfMemory, "no memory for the output buffer").InFile(target_);
        io_ = av_.avio_alloc_context(buffer, kIoBufferBytes, 1, &sink_, nullptr, WritePacket, SeekPacket);
        if (!io_) {
            av_.av_free(buffer);
            return MakeError(ErrorCode::OutOfMemory, "no memory for the output").InFile(target_);
        }
        // A FIFO or a terminal written into cannot seek back to fill in sizes.
        if (::lseek(out_.fd(), 0, SEEK_CUR) < 0) io_->seekable = 0;
        context_->pb = io_;
        context_->flags |= AVFMT_FLAG_CUSTOM_IO;
        packet_ = av_.av_packet_alloc();
        if (!packet_) return MakeError(ErrorCode::OutOfMemory, "no memory for a packet").InFile(target_);
        return {};
    }

    AVStream* AddStream() { return av_.avformat_new_stream(context_, nullptr); }

    Status Begin() {
        if (const int rc = av_.avformat_write_header(context_, nullptr); rc < 0) return Failed("cannot begin", rc);
        return {};
    }

    // `pts` and `duration` count `unit`s; the container may have chosen another time base.
    Status Put(AVStream* stream, AVRational unit, const uint8_t* data, std::size_t size, int64_t pts,
               int64_t duration, bool key) {
        if (av_.av_new_packet(packet_, static_cast<int>(size)) < 0)
            return MakeError(ErrorCode::OutOfMemory, "no memory for a packet").InFile(target_);
        std::copy(data, data + size, packet_->data);
        packet_->stream_index = stream->index;
        packet_->pts = packet_->dts = pts;
        packet_->duration = duration;
        packet_->flags = key ? AV_PKT_FLAG_KEY : 0;
        av_.av_packet_rescale_ts(packet_, unit, stream->time_base);
        if (const int rc = av_.av_interleaved_write_frame(context_, packet_); rc < 0)
            return Failed("cannot write a packet", rc);
        return {};
    }

    Status End() {
        if (const int rc = av_.av_write_trailer(context_); rc < 0) return Failed("cannot finish", rc);
        av_.avio_flush(io_);
        if (sink_.failure) return *sink_.failure;
        return {};
    }

private:
    // The output's own failure (no space, ...) when there was one, else libavformat's.
    Status Failed(const std::string& what, int rc) {
        if (sink_.failure) return *sink_.failure;
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_.av_strerror(rc, text, sizeof text);
        return MakeError(ErrorCode::WriteFailed, what + ": " + text).InFile(target_);
    }

    const AvLibrary& av_;
    std::string target_;
    OutputFile& out_;
    Sink sink_;
    AVFormatContext* context_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVPacket* packet_ = nullptr;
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

Status WriteMovie(const std::string& target, Naming naming, ByteSource& stream, const FilmIndex& film, const Sound* sound) {
    const std::string container = MovieContainer(target);
    if (container.empty())
        return MakeError(ErrorCode::Usage, "a movie's name ends in .mkv or .avi").InFile(target);
    if (film.frames.empty()) return MakeError(ErrorCode::BadData, "the film has no frames").InFile(target);
    auto av = AvLibrary::Open();
    if (!av) return std::move(av).error().InFile(target);
    formatLogLine = av->av_log_format_line2;
    av->av_log_set_callback(LogLine);
    auto out = OutputFile::Create(target, naming);
    if (!out) return std::move(out).error();
    Muxer muxer(*av, target, *out);
    if (auto opened = muxer.Open(container); !opened) return opened;

    const int64_t step = TickStep(film);
    // A step too large for the time base's numerator leaves the ticks as they are.
    const int64_t unitTicks = step <= INT32_MAX / kSamplesPerStreamTick ? step : 1;
    const AVRational tick{static_cast<int>(kSamplesPerStreamTick * unitTicks), kAudioClockHz};
    AVStream* video = muxer.AddStream();
    if (!video) return MakeError(ErrorCode::OutOfMemory, "no memory for a stream").InFile(target);
    video->time_base = tick;
    video->avg_frame_rate = av_inv_q(tick);
    video->r_frame_rate = video->avg_frame_rate;
    video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video->codecpar->codec_id = AV_CODEC_ID_CINEPAK;
    video->codecpar->width = film.facts.width;
    video->codecpar->height = film.facts.height;
    AVStream* audio = nullptr;
    if (sound && !sound->samples.empty()) {
        audio = muxer.AddStream();
        if (!audio) return MakeError(ErrorCode::OutOfMemory, "no memory for a stream").InFile(target);
        audio->time_base = AVRational{1, sound->format.rate};
        AVCodecParameters* p = audio->codecpar;
        p->codec_type = AVMEDIA_TYPE_AUDIO;
        p->codec_id = AV_CODEC_ID_PCM_S16LE;
        p->sample_rate = sound->format.rate;
        av->av_channel_layout_default(&p->ch_layout, sound->format.channels);
        p->bits_per_coded_sample = 16;
        p->block_align = 2 * sound->format.channels;
        p->bit_rate = int64_t{16} * sound->format.rate * sound->format.channels;
    }
    if (auto begun = muxer.Begin(); !begun) return begun;

    // Sound and pictures share the clock: the first frame's time is 0.
    const int64_t origin = film.frames.front().time;
    if (audio) {
        const int64_t firstTicks = sound->chunks.empty() ? 0 : sound->chunks.front().streamTime - origin;
        const int64_t startPts = av->av_rescale_q(firstTicks, AVRational{kSamplesPerStreamTick, kAudioClockHz}, audio->time_base);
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
        Result<std::size_t> got = stream.ReadAt(frame.dataOffset, data.data(), data.size());
        if (!got) return std::move(got).error();
        if (*got != data.size()) return MakeError(ErrorCode::CannotOpen, "the stream ends early").InFile(stream.Name());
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
