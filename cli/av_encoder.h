#pragma once
// A libavcodec encoder whose packets go to a stream of a Muxer: the pictures of animated PNG
// and WebM files, and the sound of movies, encoded as they are handed over.

#include <functional>
#include <string>

#include "audio/sound.h"
#include "cli/av_library.h"
#include "cli/av_muxer.h"
#include "core/error.h"

namespace tarnwick::cli {

class AvEncoder {
public:
    AvEncoder(const AvLibrary& av, Muxer& muxer, std::string target) : av_(av), muxer_(muxer), target_(std::move(target)) {}
    AvEncoder(const AvEncoder&) = delete;
    AvEncoder& operator=(const AvEncoder&) = delete;
    ~AvEncoder();

    // The encoder `name`, set up by `setup` (size, format, time base, ...), and its stream;
    // before the muxer's Begin.
    Status Open(const char* name, const std::function<void(AVCodecContext*)>& setup);
    AVCodecContext* context() const { return context_; }

    // A frame of the encoder's size and format, its buffers allocated and writable.
    Result<AVFrame*> Frame();
    // The frame (its pts in the encoder's time base) encoded and its packets muxed; null
    // drains the encoder at the end.
    Status Send(AVFrame* frame);

    // The whole of `sound` (16-bit samples) resampled to the encoder's rate and encoded,
    // starting at `startPts` (in samples of the encoder's rate); the encoder is drained.
    Status EncodeSound(const Sound& sound, int64_t startPts);

private:
    Status Failed(const std::string& what, int rc);

    const AvLibrary& av_;
    Muxer& muxer_;
    std::string target_;
    AVCodecContext* context_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
};

}  // namespace tarnwick::cli
