#include "cli/av_muxer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/escaped_name.h"

namespace tarnwick::cli {
namespace {

constexpr std::size_t kIoBufferBytes = 64 * 1024;

decltype(&::av_log_format_line2) formatLogLine = nullptr;
const char* logWho = "";

void LogLine(void* context, int level, const char* format, va_list args) {
    if (level > AV_LOG_WARNING || !formatLogLine) return;
    char line[1024];
    int prefix = 1;
    if (formatLogLine(context, level, format, args, line, sizeof line, &prefix) < 0) return;
    std::string text = line;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty()) std::fprintf(stderr, "tarnwick-cli %s: libavformat: %s\n", logWho, EscapeName(text).c_str());
}

}  // namespace

void SendAvLogToStderr(const AvLibrary& av, const char* who) {
    formatLogLine = av.av_log_format_line2;
    logWho = who;
    av.av_log_set_callback(LogLine);
}

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int Muxer::WritePacket(void* opaque, const uint8_t* data, int size) {
#else
int Muxer::WritePacket(void* opaque, uint8_t* data, int size) {
#endif
    auto* sink = static_cast<Sink*>(opaque);
    if (auto written = sink->out->Write(data, static_cast<std::size_t>(size)); !written) {
        if (!sink->failure) sink->failure = written.error();
        return AVERROR(EIO);
    }
    return size;
}

int64_t Muxer::SeekPacket(void* opaque, int64_t offset, int whence) {
    const int fd = static_cast<Sink*>(opaque)->out->fd();
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? st.st_size : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

Muxer::Muxer(const AvLibrary& av, const std::string& target, OutputFile& out)
    : av_(av), target_(target), out_(out), sink_{&out, std::nullopt} {}

Muxer::~Muxer() {
    if (context_) av_.avformat_free_context(context_);
    if (io_) {
        av_.av_freep(&io_->buffer);
        av_.avio_context_free(&io_);
    }
    if (packet_) av_.av_packet_free(&packet_);
}

Status Muxer::Open(const std::string& container) {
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

Status Muxer::Begin(AVDictionary** options) {
    if (const int rc = av_.avformat_write_header(context_, options); rc < 0) return Failed("cannot begin", rc);
    return {};
}

Status Muxer::Put(AVStream* stream, AVRational unit, const uint8_t* data, std::size_t size, int64_t pts,
                  int64_t duration, bool key) {
    if (av_.av_new_packet(packet_, static_cast<int>(size)) < 0)
        return MakeError(ErrorCode::OutOfMemory, "no memory for a packet").InFile(target_);
    std::copy(data, data + size, packet_->data);
    packet_->pts = packet_->dts = pts;
    packet_->duration = duration;
    packet_->flags = key ? AV_PKT_FLAG_KEY : 0;
    return PutEncoded(stream, unit, packet_);
}

Status Muxer::PutEncoded(AVStream* stream, AVRational unit, AVPacket* packet) {
    packet->stream_index = stream->index;
    av_.av_packet_rescale_ts(packet, unit, stream->time_base);
    if (const int rc = av_.av_interleaved_write_frame(context_, packet); rc < 0) return Failed("cannot write a packet", rc);
    return {};
}

Status Muxer::End() {
    if (const int rc = av_.av_write_trailer(context_); rc < 0) return Failed("cannot finish", rc);
    av_.avio_flush(io_);
    if (sink_.failure) return *sink_.failure;
    return {};
}

Status Muxer::Failed(const std::string& what, int rc) {
    if (sink_.failure) return *sink_.failure;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_.av_strerror(rc, text, sizeof text);
    return MakeError(ErrorCode::WriteFailed, what + ": " + text).InFile(target_);
}

}  // namespace tarnwick::cli
