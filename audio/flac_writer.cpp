/*
 * Encodes a decoded sound as FLAC and passes the bytes to an OutputFile through libFLAC's stream
 * callbacks. WriteFlac checks the sound, builds the loop comments, sets up the encoder, opens the
 * output, feeds the samples in blocks and finishes the stream before it commits the file. The
 * callbacks share one Sink, which also carries the first write error back to WriteFlac, since they
 * can return only a status to the encoder.
 */
#include "audio/flac_writer.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/output_file.h"

namespace tarnwick {
namespace {

// Samples handed to the encoder at once, per channel.
constexpr std::size_t kBlockFrames = 4096;

// Client data of the callbacks. `out` is borrowed, and both it and the Sink must live until the
// encoder has finished.
struct Sink {
    OutputFile* out;
    std::optional<Error> failure;
};

FLAC__StreamEncoderWriteStatus Put(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t,
                                   uint32_t, void* client) {
    auto* sink = static_cast<Sink*>(client);
    if (Status written = sink->out->Write(buffer, bytes); !written) {
        if (!sink->failure) sink->failure = std::move(written).error();
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// The encoder goes back to the start to fill in the stream's length and checksum.
FLAC__StreamEncoderSeekStatus Seek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* client) {
    const int fd = static_cast<Sink*>(client)->out->fd();
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? FLAC__STREAM_ENCODER_SEEK_STATUS_UNSUPPORTED
                                                                  : FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus Tell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* client) {
    // A move of 0 bytes from the current position reports that position without changing it.
    const off_t at = ::lseek(static_cast<Sink*>(client)->out->fd(), 0, SEEK_CUR);
    if (at < 0) return FLAC__STREAM_ENCODER_TELL_STATUS_UNSUPPORTED;
    *offset = static_cast<FLAC__uint64>(at);
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

struct EncoderDeleter {
    void operator()(FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete(encoder); }
};

struct MetadataDeleter {
    void operator()(FLAC__StreamMetadata* block) const { FLAC__metadata_object_delete(block); }
};
using Metadata = std::unique_ptr<FLAC__StreamMetadata, MetadataDeleter>;

// The sound's loop as the Vorbis comments LOOPSTART and LOOPEND (sample numbers, the end
// the first sample after the loop), which players and game tools read; none without a loop.
Result<Metadata> LoopComments(const Sound& sound) {
    // A null block in a successful result means no loop; WriteFlac tests for it separately from
    // failure.
    if (!sound.loop) return Metadata{};
    Metadata block(FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT));
    if (!block) return MakeError(ErrorCode::OutOfMemory, "no memory for the FLAC comments");
    for (const auto& [name, value] : {std::pair{"LOOPSTART", sound.loop->start}, std::pair{"LOOPEND", sound.loop->end}}) {
        FLAC__StreamMetadata_VorbisComment_Entry entry;
        // Appending with copy set to false hands the entry's memory to the block, so it is not
        // freed here. A loop from 1000 to 5000 gives LOOPSTART=1000 and LOOPEND=5000.
        if (!FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name, std::to_string(value).c_str()) ||
            !FLAC__metadata_object_vorbiscomment_append_comment(block.get(), entry, false))
            return MakeError(ErrorCode::OutOfMemory, "no memory for the FLAC comments");
    }
    return block;
}

}  // namespace

Status WriteFlac(const std::string& target, const Sound& sound, Naming naming) {
    const int32_t channels = sound.format.channels;
    if (sound.samples.empty() || channels < 1 || channels > kMaxSoundChannels)
        return MakeError(ErrorCode::BadData, "no samples to write").InFile(target);
    // The encoder keeps pointers to the blocks until it is deleted: they outlive it.
    Result<Metadata> comments = LoopComments(sound);
    if (!comments) return std::move(comments).error().InFile(target);
    // Locals are destroyed in reverse order, so the comments and this array must be declared
    // before the encoder.
    FLAC__StreamMetadata* blocks[] = {comments->get()};
    std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> encoder(FLAC__stream_encoder_new());
    if (!encoder) return MakeError(ErrorCode::OutOfMemory, "no memory for the FLAC encoder").InFile(target);
    FLAC__stream_encoder_set_channels(encoder.get(), static_cast<uint32_t>(channels));
    // The samples are 16-bit whatever the source encoding was. libFLAC takes these settings only
    // before the stream is initialised.
    FLAC__stream_encoder_set_bits_per_sample(encoder.get(), 16);
    FLAC__stream_encoder_set_sample_rate(encoder.get(), static_cast<uint32_t>(sound.format.rate));
    FLAC__stream_encoder_set_compression_level(encoder.get(), 5);
    // Counted per channel, as FLAC does; this figure stays in the header when the output cannot
    // seek.
    FLAC__stream_encoder_set_total_samples_estimate(encoder.get(), static_cast<FLAC__uint64>(sound.Frames()));
    if (*comments) FLAC__stream_encoder_set_metadata(encoder.get(), blocks, 1);
    Result<OutputFile> out = OutputFile::Create(target, naming);
    if (!out) return std::move(out).error();
    // Initialising already writes the stream's signature and metadata through Put, so the Sink
    // must be ready first.
    Sink sink{&*out, std::nullopt};
    // Output such as a pipe cannot seek. Both callbacks are then left out, and libFLAC writes
    // straight through without going back to the header.
    const bool seekable = ::lseek(out->fd(), 0, SEEK_CUR) >= 0;
    if (FLAC__stream_encoder_init_stream(encoder.get(), Put, seekable ? Seek : nullptr, seekable ? Tell : nullptr,
                                         nullptr, &sink) != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        return MakeError(ErrorCode::Unsupported, "the FLAC encoder refuses this sound (" +
                                                     std::to_string(sound.format.rate) + " Hz)")
            .InFile(target);
    std::vector<FLAC__int32> block(kBlockFrames * static_cast<std::size_t>(channels));
    // Rounds down to whole frames: 11 samples in stereo give 10.
    const std::size_t total = sound.samples.size() / static_cast<std::size_t>(channels) * channels;
    for (std::size_t at = 0; at < total; at += block.size()) {
        // The last block may be shorter: 20000 stereo samples go as 8192, 8192 and 3616, which the
        // encoder is told as 4096, 4096 and 1808 per channel.
        const std::size_t count = std::min(block.size(), total - at);
        std::copy(sound.samples.begin() + static_cast<std::ptrdiff_t>(at),
                  sound.samples.begin() + static_cast<std::ptrdiff_t>(at + count), block.begin());
        if (!FLAC__stream_encoder_process_interleaved(encoder.get(), block.data(),
                                                      static_cast<uint32_t>(count / static_cast<std::size_t>(channels)))) {
            // The Sink's error holds the cause of a failed write, so it goes before the general
            // message.
            if (sink.failure) return *sink.failure;
            return MakeError(ErrorCode::WriteFailed, "the FLAC encoder failed").InFile(target);
        }
    }
    // Finishing flushes the samples still held and, with seeking, rewrites the header, so writes
    // can still fail here.
    if (!FLAC__stream_encoder_finish(encoder.get())) {
        if (sink.failure) return *sink.failure;
        return MakeError(ErrorCode::WriteFailed, "the FLAC encoder failed to finish").InFile(target);
    }
    if (sink.failure) return *sink.failure;
    // Reached only when the encoder has finished and no write error is on record.
    return out->Commit();
}

}  // namespace tarnwick
