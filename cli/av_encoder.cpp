/*
 * Drives one libavcodec encoder from set-up to its last packet, handing each packet to the muxer
 * as soon as it comes out. Open makes the encoder and its stream; after that a caller fills the
 * buffer Frame returns and passes it to Send, or leaves a whole sound to EncodeSound, which uses
 * the same two. One frame and one packet are reused throughout, so frames are handled one at a
 * time. A null frame ends the encoding, and the muxer must be open before Open is called, since
 * Open asks it about its container.
 */
#include "cli/av_encoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tarnwick::cli {

// Open can fail halfway, so each pointer may still be null. The stream is not released here: it
// belongs to the muxer's context.
AvEncoder::~AvEncoder() {
    if (context_) av_.avcodec_free_context(&context_);
    if (frame_) av_.av_frame_free(&frame_);
    if (packet_) av_.av_packet_free(&packet_);
}

Status AvEncoder::Failed(const std::string& what, int rc) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_.av_strerror(rc, text, sizeof text);
    return MakeError(ErrorCode::WriteFailed, what + ": " + text).InFile(target_);
}

// Call once per object: the allocations are stored without releasing earlier ones.
Status AvEncoder::Open(const char* name, const std::function<void(AVCodecContext*)>& setup) {
    const AVCodec* codec = av_.avcodec_find_encoder_by_name(name);
    if (!codec) return MakeError(ErrorCode::Unsupported, std::string("this libavcodec has no ") + name + " encoder").InFile(target_);
    context_ = av_.avcodec_alloc_context3(codec);
    packet_ = av_.av_packet_alloc();
    frame_ = av_.av_frame_alloc();
    if (!context_ || !packet_ || !frame_) return MakeError(ErrorCode::OutOfMemory, "no memory for an encoder").InFile(target_);
    setup(context_);
    // Has to be set before the encoder is opened, which is when it decides where its set-up data
    // goes.
    if (muxer_.GlobalHeader()) context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int rc = av_.avcodec_open2(context_, codec, nullptr); rc < 0)
        return Failed(std::string("cannot open the ") + name + " encoder", rc);
    stream_ = muxer_.AddStream();
    if (!stream_) return MakeError(ErrorCode::OutOfMemory, "no memory for a stream").InFile(target_);
    // Only a hint: the container may pick another time base when its header is written, so
    // PutEncoded rescales the times of each packet.
    stream_->time_base = context_->time_base;
    // Copied after opening, because opening fills in values the container needs, such as the
    // set-up data.
    if (const int rc = av_.avcodec_parameters_from_context(stream_->codecpar, context_); rc < 0)
        return Failed("cannot describe the stream", rc);
    return {};
}

// The frame stays owned by this object, and the next call returns the same one.
Result<AVFrame*> AvEncoder::Frame() {
    if (frame_->buf[0]) {
        // The encoder may still hold a reference to the buffer of the previous frame; this gives
        // the frame a buffer of its own in that case, so that new data cannot change a picture or
        // sound not yet encoded.
        if (const int rc = av_.av_frame_make_writable(frame_); rc < 0) return Failed("no frame buffer", rc).error();
        return frame_;
    }
    if (context_->codec_type == AVMEDIA_TYPE_VIDEO) {
        frame_->format = context_->pix_fmt;
        frame_->width = context_->width;
        frame_->height = context_->height;
    } else {
        frame_->format = context_->sample_fmt;
        frame_->sample_rate = context_->sample_rate;
        // A frame size of 0 means that the encoder takes any number of samples, as PCM encoders
        // do; 4096 is then used.
        frame_->nb_samples = context_->frame_size > 0 ? context_->frame_size : 4096;
        if (const int rc = av_.av_channel_layout_copy(&frame_->ch_layout, &context_->ch_layout); rc < 0)
            return Failed("no channel layout", rc).error();
    }
    if (const int rc = av_.av_frame_get_buffer(frame_, 0); rc < 0) return Failed("no frame buffer", rc).error();
    return frame_;
}

// One frame may yield no packet or several, so packets are fetched until the encoder wants more
// input (EAGAIN) or is drained (EOF). Both of these are success.
Status AvEncoder::Send(AVFrame* frame) {
    if (const int rc = av_.avcodec_send_frame(context_, frame); rc < 0) return Failed("cannot encode a frame", rc);
    for (;;) {
        const int rc = av_.avcodec_receive_packet(context_, packet_);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
        if (rc < 0) return Failed("cannot encode a frame", rc);
        if (Status put = muxer_.PutEncoded(stream_, context_->time_base, packet_); !put) return put;
    }
}

// Samples are handled interleaved in a single plane, so the encoder needs a packed format, 16-bit
// or float, and as many channels as the sound.
Status AvEncoder::EncodeSound(const Sound& sound, int64_t startPts) {
    const int channels = sound.format.channels;
    AVChannelLayout in{};
    av_.av_channel_layout_default(&in, channels);
    SwrContext* resampler = nullptr;
    if (const int rc = av_.swr_alloc_set_opts2(&resampler, &context_->ch_layout, context_->sample_fmt,
                                               context_->sample_rate, &in, AV_SAMPLE_FMT_S16, sound.format.rate, 0,
                                               nullptr);
        rc < 0 || av_.swr_init(resampler) < 0) {
        av_.swr_free(&resampler);
        return MakeError(ErrorCode::Unsupported, "cannot resample the sound").InFile(target_);
    }
    // All the sound at once: it is held decoded already, and the encoder's rate is at most
    // a few times its own.
    const int64_t frames = sound.Frames();
    // One second at 22050 Hz for a 48000 Hz encoder gives 48000 + 4096 = 52096 frames; the extra
    // room covers rounding and what the resampler holds back.
    const int64_t capacity = frames * context_->sample_rate / sound.format.rate + 4096;
    const int bytesPerSample = context_->sample_fmt == AV_SAMPLE_FMT_FLT ? 4 : 2;
    std::vector<uint8_t> converted(static_cast<std::size_t>(capacity) * channels * bytesPerSample);
    uint8_t* out = converted.data();
    const auto* from = reinterpret_cast<const uint8_t*>(sound.samples.data());
    const int got = av_.swr_convert(resampler, &out, static_cast<int>(capacity), &from, static_cast<int>(frames));
    uint8_t* tail = out + static_cast<std::size_t>(std::max(got, 0)) * channels * bytesPerSample;
    // A null input flushes the samples the resampler still holds, written right behind the first
    // part.
    const int flushed = got < 0 ? -1 : av_.swr_convert(resampler, &tail, static_cast<int>(capacity) - got, nullptr, 0);
    av_.swr_free(&resampler);
    if (got < 0 || flushed < 0) return MakeError(ErrorCode::BadData, "cannot resample the sound").InFile(target_);
    const int64_t total = got + flushed;
    const std::size_t frameBytes = static_cast<std::size_t>(channels) * bytesPerSample;
    // With 10000 samples and frames of 4096, the rounds take 4096, 4096 and 1808, with times
    // startPts, startPts + 4096 and startPts + 8192.
    for (int64_t at = 0; at < total;) {
        Result<AVFrame*> frame = Frame();
        if (!frame) return std::move(frame).error();
        const int64_t count = std::min<int64_t>((*frame)->nb_samples, total - at);
        // Cleared first, so that a short last frame ends in silence where the encoder insists on
        // full frames.
        std::memset((*frame)->data[0], 0, static_cast<std::size_t>((*frame)->nb_samples) * frameBytes);
        std::memcpy((*frame)->data[0], converted.data() + static_cast<std::size_t>(at) * frameBytes,
                    static_cast<std::size_t>(count) * frameBytes);
        // The last frame is cut to the samples it holds where the encoder allows it.
        if (count < (*frame)->nb_samples &&
            (context_->codec->capabilities & (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME)))
            (*frame)->nb_samples = static_cast<int>(count);
        (*frame)->pts = startPts + at;
        if (Status sent = Send(*frame); !sent) return sent;
        at += count;
    }
    // After this drain the encoder accepts no further frames.
    return Send(nullptr);
}

}  // namespace tarnwick::cli
