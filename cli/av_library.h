#pragma once
// libavformat, opened only when a movie is written: linked into the program, it and its
// hundred-odd dependent libraries would be loaded at the start of every command, which
// costs more than most commands take.

extern "C" {
#include <libavformat/avformat.h>
}

#include "core/error.h"

namespace tarnwick::cli {

// The functions the movie writer calls, each found in libavformat or a library under it.
#define TARNWICK_AV_FUNCTIONS(X)                                                                           \
    X(avformat_alloc_output_context2)                                                                      \
    X(avformat_free_context)                                                                               \
    X(avformat_new_stream)                                                                                 \
    X(avformat_write_header)                                                                               \
    X(av_interleaved_write_frame)                                                                          \
    X(av_write_trailer)                                                                                    \
    X(avio_alloc_context)                                                                                  \
    X(avio_context_free)                                                                                   \
    X(avio_flush)                                                                                          \
    X(av_packet_alloc)                                                                                     \
    X(av_packet_free)                                                                                      \
    X(av_new_packet)                                                                                       \
    X(av_packet_rescale_ts)                                                                                \
    X(av_malloc)                                                                                           \
    X(av_free)                                                                                             \
    X(av_freep)                                                                                            \
    X(av_strerror)                                                                                         \
    X(av_channel_layout_default)                                                                           \
    X(av_rescale_q)                                                                                        \
    X(av_log_set_callback)                                                                                 \
    X(av_log_format_line2)

class AvLibrary {
public:
    // The libavformat of the major version the program was built with.
    static Result<AvLibrary> Open();
    ~AvLibrary();
    AvLibrary(AvLibrary&& other) noexcept;
    AvLibrary& operator=(AvLibrary&&) = delete;
    AvLibrary(const AvLibrary&) = delete;
    AvLibrary& operator=(const AvLibrary&) = delete;

#define TARNWICK_AV_MEMBER(name) decltype(&::name) name = nullptr;
    TARNWICK_AV_FUNCTIONS(TARNWICK_AV_MEMBER)
#undef TARNWICK_AV_MEMBER

private:
    AvLibrary() = default;
    void* handle_ = nullptr;
};

}  // namespace tarnwick::cli
