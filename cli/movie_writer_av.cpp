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
#include "cli/av_encoder.h"
#include "cli/av_muxer.h"
#include "cli/movie_writer.h"
#include "core/escaped_name.h"
#include "core/output_file.h"
#include "stream/stream_clock.h"

namespace tarnwick::cli {
namespace {

// Frame chunks larger than this are refused rather than read.
constexpr uint32_t kFrameLimit = 16u << 20;

// The largest number of ticks every frame time is a multiple of, so that the time base
// counts them exactly and a container that stores one frame per unit (AVI) gets no gaps.
int64_t TickStep(const FilmIndex& film) {
    // gcd(0, d) is d, so the first frame's own difference of 0 changes nothing. Times 100, 108,
    // 116 and 132 give differences 0, 8, 16 and 32 and a step of 8.
    int64_t step = 0;
    for (const FilmFrame& frame : film.frames)
        step = std::gcd(step, int64_t{frame.time} - int64_t{film.frames.front().time});
    // One frame, or frames that all share a time, leave 0, which could not serve as a divisor
    // later.
    return step == 0 ? 1 : step;
}

// Writes 16-bit PCM packets whose times count sample frames at the sound's own rate from startPts.
// The list of starts gets the sound's end as its last entry, so packet i runs from starts[i] to
// starts[i + 1]. With no chunk times, 50000 frames at 22050 Hz give starts 0, 22050, 44100 and
// 50000: two packets of 22050 frames and one of 5900.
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
        // Chunks that share a first frame, or a last one that starts at the sound's end, would
        // make an empty packet.
        if (frames <= 0) continue;
        bytes.resize(static_cast<std::size_t>(frames) * channels * 2);
        const int16_t* from = sound.samples.data() + static_cast<std::size_t>(starts[i]) * channels;
        for (std::size_t s = 0; s < bytes.size() / 2; ++s) {
            // The bytes are laid low first by hand, whatever the machine's own order, as PCM_S16LE
            // asks: -2 is 0xFFFE and becomes FE FF.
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

Status WriteMovie(const std::string& target, Naming naming, ByteSource& stream, const FilmIndex& film, const Sound* sound,
                  MovieSound coding) {
    const std::string container = MovieContainer(target);
    if (container.empty())
        return MakeError(ErrorCode::Usage, "a movie's name ends in .mkv or .avi").InFile(target);
    // The origin below is the first frame's time, so a film without frames must leave here.
    if (film.frames.empty()) return MakeError(ErrorCode::BadData, "the film has no frames").InFile(target);
    auto av = AvLibrary::Open();
    if (!av) return std::move(av).error().InFile(target);
    SendAvLogToStderr(*av, "movie");
    auto out = OutputFile::Create(target, naming);
    if (!out) return std::move(out).error();
    Muxer muxer(*av, target, *out);
    if (auto opened = muxer.Open(container); !opened) return opened;

    const int64_t step = TickStep(film);
    // A step too large for the time base's numerator leaves the ticks as they are.
    const int64_t unitTicks = step <= INT32_MAX / kSamplesPerStreamTick ? step : 1;
    // One unit lasts unitTicks stream ticks, and its inverse is the frame rate given to the
    // container. With a step of 8, a frame 16 ticks after the first gets time 2.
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
    AvEncoder flac(*av, muxer, target);
    const bool encoded = coding == MovieSound::Flac && sound && !sound->samples.empty();
    if (encoded) {
        if (Status opened = flac.Open("flac", [&](AVCodecContext* c) {
                c->sample_fmt = AV_SAMPLE_FMT_S16;
                c->sample_rate = sound->format.rate;
                av->av_channel_layout_default(&c->ch_layout, sound->format.channels);
                c->time_base = AVRational{1, sound->format.rate};
            });
            !opened)
            return opened;
    } else if (sound && !sound->samples.empty()) {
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
    // The video stream and the sound's stream or encoder are set up before this, since libavformat
    // needs to know its streams when the header is written.
    if (auto begun = muxer.Begin(); !begun) return begun;

    // Sound and pictures share the clock: the first frame's time is 0.
    const int64_t origin = film.frames.front().time;
    if (audio || encoded) {
        // Sound chunk times and frame times are both in stream ticks; a sound that began before
        // the first frame would get a negative start and begins at 0 instead.
        const int64_t firstTicks = sound->chunks.empty() ? 0 : sound->chunks.front().streamTime - origin;
        const int64_t startPts = std::max<int64_t>(
            av->av_rescale_q(firstTicks, AVRational{kSamplesPerStreamTick, kAudioClockHz}, AVRational{1, sound->format.rate}), 0);
        if (auto written = encoded ? flac.EncodeSound(*sound, startPts) : WriteSound(muxer, audio, *sound, startPts); !written)
            return written;
    }
    // A frame not later than the one before it follows it by one unit.
    std::vector<int64_t> pts(film.frames.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // With a unit of 8, frame times 0, 16, 16 and 24 after the origin become 0, 2, 2 and 3,
        // and the next line turns them into 0, 2, 3 and 4.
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
        // A duration reaches to the next frame's adjusted time and so is at least 1; the last
        // frame has no successor and gets 1.
        const int64_t duration = i + 1 < pts.size() ? pts[i + 1] - pts[i] : 1;
        // A Cinepak frame whose first flag bit is clear replaces every codebook.
        const bool key = !data.empty() && (data[0] & 1) == 0;
        if (auto put = muxer.Put(video, tick, data.data(), data.size(), pts[i], duration, key); !put)
            return put;
    }
    if (auto ended = muxer.End(); !ended) return ended;
    // Each return above leaves the output uncommitted; only a movie that ended without an error
    // gets here, which is what makes it whole or absent.
    return out->Commit();
}

}  // namespace tarnwick::cli
