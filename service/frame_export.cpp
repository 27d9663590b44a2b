/*
 * Writes the frames of a film or of frame sequences as numbered picture files, gathering what went
 * wrong in one report. The source is opened and recognised first, then the caller's preparation
 * runs, then either the film is walked chunk by chunk or each sequence is played through. Both
 * ways check the free space from the size of a decoded picture and write through the same helper,
 * whose false return ends the run. A frame that cannot be decoded is listed and passed over.
 */
#include "service/frame_export.h"

#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/byte_source.h"
#include "core/file_identity.h"
#include "core/folder_space.h"
#include "load/frame_sequence.h"
#include "service/picture_convert.h"
#include "stream/film_index.h"
#include "stream/film_stream.h"

namespace tarnwick {
namespace {

// Writes `picture` as `name`; false when the run must stop.
bool WriteFrame(const InputIdentities& inputs, const PictureWriter& writer, const std::string& name,
                const Picture& picture, FrameExportReport& report) {
    // A refusal concerns this one name, such as that of an input file, so it is listed and the run
    // goes on. Any other error sets `stopped`, and false tells the caller to write no more.
    Status done = WritePictureFile(picture, name, writer, inputs);
    if (done) {
        ++report.written;
        return true;
    }
    report.stopped = done.error().code != ErrorCode::Refused;
    report.errors.push_back(std::move(done).error());
    return !report.stopped;
}

// Before the first of `frames` frames of `picture`'s size is written: refused, and the run
// stopped, when their files would not fit the folder of `base`. A format whose size is not
// known before encoding is not checked; its writes stop at a full disk.
bool RoomForFrames(const std::string& base, const PictureWriter& writer, uint64_t frames, const Picture& picture,
                   FrameExportReport& report) {
    // The test for zero frames also guards the division below.
    if (!writer.fileBytes || frames == 0) return true;
    const uint64_t each = writer.fileBytes(picture.width(), picture.height());
    // Held at the largest value where the product would overflow, so an absurd size cannot wrap
    // round to a small one that seems to fit. 100 frames of 921,600 bytes ask for 92,160,000.
    const uint64_t bytes = each > UINT64_MAX / frames ? UINT64_MAX : each * frames;
    const std::filesystem::path folder = std::filesystem::path(base).parent_path();
    // A bare name such as "clip" has an empty parent path, which stands for the current folder.
    Status room = CheckFreeSpace(folder.empty() ? "." : folder.string(), bytes, frames);
    if (room) return true;
    Error error = std::move(room).error();
    error.cause = "not written: " + std::to_string(frames) + (frames == 1 ? " frame of " : " frames of ") +
                  std::to_string(picture.width()) + " x " + std::to_string(picture.height()) + ": " + error.cause;
    report.errors.push_back(std::move(error));
    report.stopped = true;
    return false;
}

// From the open position to the last frame. Offsets only grow until the walk wraps back
// to the start.
void WriteFilmFrames(FilmStream& stream, ByteSource& source, const std::string& path, const std::string& base,
                     const PictureWriter& writer, const InputIdentities& inputs, FrameExportReport& report) {
    // The index serves only to count the frames. A film that cannot be indexed is still walked,
    // without the check for room.
    if (const Result<FilmIndex> index = IndexFilm(source);
        index && !RoomForFrames(base, writer, index->frames.size(), stream.picture(), report))
        return;
    const auto write = [&] {
        // There is no frame to write at a stream header; true keeps the walk going.
        if (stream.pausedAtStreamHeader()) return true;
        // Numbered by the files written so far, so an undecodable frame leaves no gap: when the
        // third frame fails, the fourth becomes "_fr_2".
        const std::string name = base + FrameFileSuffix({}, report.written) + writer.extension;
        return WriteFrame(inputs, writer, name, stream.picture(), report);
    };
    // The stream is already open at its first position, so that is written before the first
    // Next().
    if (!write()) return;
    for (int64_t previous = stream.offset();;) {
        const Status next = stream.Next();
        // Offsets of 0, 5000, 9000 and then 0 end the walk at the second 0, before the first frame
        // is written again. An error that leaves the offset where it was ends it too, so the loop
        // cannot spin on one chunk.
        if (stream.offset() <= previous || (!next && next.error().code == ErrorCode::NotFound)) break;
        previous = stream.offset();
        if (next) {
            if (!write()) return;
        } else if (next.error().code != ErrorCode::NotThisKind) {  // NotThisKind: a film chunk with no frame
            report.errors.push_back(MakeError(next.error().code, "the frame at offset " + std::to_string(previous) +
                                                                     " cannot be decoded: " + next.error().cause)
                                        .InFile(path));
        }
    }
}

void WriteSequenceFrames(FrameSequences& sequences, const std::string& path,
                         const std::string& base, const PictureWriter& writer, const InputIdentities& inputs,
                         FrameExportReport& report) {
    for (const std::unique_ptr<FrameSequence>& sequence : sequences) {
        const std::string channel = sequences.size() > 1 ? sequence->Label() : std::string();
        // `k` counts failed frames as well, so a name keeps the frame's place in its sequence:
        // when frame 1 of three fails, "_fr_0" and "_fr_2" are written.
        for (std::size_t k = 0; k < sequence->FrameCount(); ++k) {
            Result<Frame> frame = sequence->Next();
            if (!frame) {
                report.errors.push_back(std::move(frame).error().InFile(path));
                continue;
            }
            // The size is known only once a frame is decoded. Each channel is checked at its own
            // first frame, after the files of the channels before it are written.
            if (k == 0 && !RoomForFrames(base, writer, sequence->FrameCount(), frame->picture, report)) return;
            const std::string name = base + FrameFileSuffix(channel, static_cast<int64_t>(k)) + writer.extension;
            if (!WriteFrame(inputs, writer, name, frame->picture, report)) return;
        }
    }
}

}  // namespace

// A channel "left" and frame 3 give "_left_fr_3"; an empty channel gives "_fr_3".
std::string FrameFileSuffix(const std::string& channel, int64_t k) {
    return (channel.empty() ? std::string() : "_" + channel) + "_fr_" + std::to_string(k);
}

Result<FrameExportReport> ExportFrames(std::shared_ptr<ByteSource> source, const std::string& base,
                                       const PictureWriter& writer, const InputIdentities& inputs,
                                       const std::function<Status()>& prepare) {
    const std::string path = source->Name();
    FrameExportReport report;
    // A failed preparation comes back inside the report, as a stopped run with nothing written,
    // not as a failed Result.
    const auto ready = [&] {
        if (!prepare) return true;
        Status done = prepare();
        if (done) return true;
        report.stopped = true;
        report.errors.push_back(std::move(done).error());
        return false;

    };
    // A file a reader knows for its kind but refuses is told by that reader's cause.
    Result<FileFrames> frames = OpenFileFrames(source, WithFilm::Yes);
    if (!frames) return std::move(frames).error();
    if (!ready()) return report;
    if (std::optional<FilmStream>& film = frames->film) {
        WriteFilmFrames(*film, *source, path, base, writer, inputs, report);
        // Told even after a stop: the walk's own error names no file.
        if (const std::optional<Error>& cut = film->walkCutShort()) report.cutShort = Error(*cut).InFile(path);
        return report;
    }
    WriteSequenceFrames(frames->sequences, path, base, writer, inputs, report);
    // Only the first sequence is asked, so the list must hold at least one when there is no film.
    if (const std::optional<Error> cut = frames->sequences.front()->CutShort()) report.cutShort = Error(*cut).InFile(path);
    return report;
}

Result<FrameExportReport> ExportFrames(const std::string& path, const std::string& base, const PictureWriter& writer) {
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    if (!source) return std::move(source).error();
    // With the source itself among the inputs, a frame whose name would fall on it is refused.
    InputIdentities inputs;
    inputs.Add(path);
    return ExportFrames(std::move(*source), base, writer, inputs);
}

}  // namespace tarnwick
