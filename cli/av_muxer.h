#pragma once
// A libavformat muxer writing into an OutputFile: the movie writer's and the export's
// containers (Matroska, AVI, WebM, animated PNG) all go through it.

#include <optional>
#include <string>

#include "cli/av_library.h"
#include "core/error.h"
#include "core/output_file.h"

namespace tarnwick::cli {

// libavformat's own warnings and errors go to standard error, each line marked with
// `who` ("movie") as coming from it.
void SendAvLogToStderr(const AvLibrary& av, const char* who);

// The muxer's context, its I/O context and a packet, released together.
class Muxer {
public:
    Muxer(const AvLibrary& av, const std::string& target, OutputFile& out);
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;
    ~Muxer();

    Status Open(const std::string& container);
    AVStream* AddStream() { return av_.avformat_new_stream(context_, nullptr); }
    // Whether the container keeps the codecs' set-up in its header, which encoders then
    // must give apart from their packets.
    bool GlobalHeader() const { return (context_->oformat->flags & AVFMT_GLOBALHEADER) != 0; }
    // With `options` for the container (its loop count, say); those it does not take are left.
    Status Begin(AVDictionary** options = nullptr);
    // `pts` and `duration` count `unit`s; the container may have chosen another time base.
    Status Put(AVStream* stream, AVRational unit, const uint8_t* data, std::size_t size, int64_t pts,
               int64_t duration, bool key);
    // An encoder's packet, its times in `unit`s; the packet is taken.
    Status PutEncoded(AVStream* stream, AVRational unit, AVPacket* packet);
    Status End();
    // An option of the container's own, set after Begin (a last frame's delay, say).
    void SetOption(const char* key, const std::string& value) { av_.av_opt_set(context_->priv_data, key, value.c_str(), 0); }

    // The output's own failure (no space, ...) when there was one, else libavformat's.
    Status Failed(const std::string& what, int rc);

private:
    struct Sink {
        OutputFile* out;
        std::optional<Error> failure;
    };
#if LIBAVFORMAT_VERSION_MAJOR >= 61
    static int WritePacket(void* opaque, const uint8_t* data, int size);
#else
    static int WritePacket(void* opaque, uint8_t* data, int size);
#endif
    static int64_t SeekPacket(void* opaque, int64_t offset, int whence);

    const AvLibrary& av_;
    std::string target_;
    OutputFile& out_;
    Sink sink_;
    AVFormatContext* context_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVPacket* packet_ = nullptr;
};

}  // namespace tarnwick::cli
