/*
 * Holds the libav functions as members of one object, so that callers write av.av_free(p) much as
 * they would call the function itself. Two macro lists name the functions, and each list is
 * expanded three times: to declare the members, to look them up in Open and to copy them in the
 * move constructor. A new function therefore needs only an entry in the right list. The libav
 * headers supply types, constants and declarations, while the code behind the functions is reached
 * through the pointers alone.
 */
#pragma once
// libavformat, opened only when a movie is written: linked into the program, it and its
// hundred-odd dependent libraries would be loaded at the start of every command, which
// costs more than most commands take.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/sha.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "core/error.h"

namespace tarnwick::cli {

// The functions the movie writer and the export call, each found in libavformat or a library
// under it (libavcodec, libavutil, libswresample).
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
    X(av_log_format_line2)                                                                                 \
    X(avcodec_find_encoder_by_name)                                                                        \
    X(avcodec_alloc_context3)                                                                              \
    X(avcodec_free_context)                                                                                \
    X(avcodec_open2)                                                                                       \
    X(avcodec_send_frame)                                                                                  \
    X(avcodec_receive_packet)                                                                              \
    X(avcodec_parameters_from_context)                                                                     \
    X(av_frame_alloc)                                                                                      \
    X(av_frame_free)                                                                                       \
    X(av_frame_get_buffer)                                                                                 \
    X(av_frame_make_writable)                                                                              \
    X(av_dict_set)                                                                                         \
    X(av_dict_free)                                                                                        \
    X(av_opt_set)                                                                                          \
    X(swr_alloc_set_opts2)                                                                                 \
    X(swr_init)                                                                                            \
    X(swr_convert)                                                                                         \
    X(swr_free)                                                                                            \
    X(av_channel_layout_copy)

// libswscale, which libavformat does not load: opened beside it when it is there, for the
// films the export encodes again.
#define TARNWICK_SWS_FUNCTIONS(X) X(sws_getContext) X(sws_scale) X(sws_freeContext)

// An object comes only from Open or from a move, so a caller that got one from a successful Open
// can use every pointer of the first list without a test. The encoder and the muxer keep a
// reference to it and call through it even in their destructors, so it must outlive both. The
// headers and the loaded library have to agree on the major version, because callers also read and
// write fields of the libav structures directly, and their layout may change between major
// versions.
class AvLibrary {
public:
    // The libavformat of the major version the program was built with.
    static Result<AvLibrary> Open();
    // Closes the handles this object still owns; after a move there are none.
    ~AvLibrary();
    // Needed to hand the library out of Open inside a Result. The source keeps its function
    // pointers but gives up both handles, so only the new object closes them.
    AvLibrary(AvLibrary&& other) noexcept;
    // Without assignment, an object that already owns handles can never have them overwritten and
    // lost.
    AvLibrary& operator=(AvLibrary&&) = delete;
    // Two copies would each close the same handles.
    AvLibrary(const AvLibrary&) = delete;
    AvLibrary& operator=(const AvLibrary&) = delete;

// The type of each pointer is taken from the declaration in the libav header, so calls are checked
// like direct ones. Using decltype does not call or refer to the function at link time, so the
// program needs no linking against the libraries. The initial null is what the scaling members
// keep when their library or a symbol is not found; test them before use.
#define TARNWICK_AV_MEMBER(name) decltype(&::name) name = nullptr;
    TARNWICK_AV_FUNCTIONS(TARNWICK_AV_MEMBER)
    // Null when libswscale is missing.
    TARNWICK_SWS_FUNCTIONS(TARNWICK_AV_MEMBER)
#undef TARNWICK_AV_MEMBER

private:
    // Private, so that no caller can hold an object whose pointers were never looked up.
    AvLibrary() = default;
    // The libavformat handle, through which the functions of libavcodec, libavutil and
    // libswresample are found too. Null before Open has loaded it and after a move.
    void* handle_ = nullptr;
    // The libswscale handle, separate because a lookup through the other one would not reach it.
    // It may be null in a working object.
    void* scaleHandle_ = nullptr;
};

}  // namespace tarnwick::cli
