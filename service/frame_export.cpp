#include "service/frame_export.h"

#include <memory>

#include "core/byte_source.h"
#include "core/file_identity.h"
#include "load/frame_sequence.h"
#include "stream/film_stream.h"

namespace tarnwick {
namespace {

// Writes `picture` as `name`; false when the run must stop.
bool WriteFrame(const InputIdentities& inputs, const PictureWriter& writer, const std::string& name,
                const Picture& picture, FrameExportReport& report) {
    Status done = inputs.CheckTarget(name);
    if (done) done = writer.write(name, picture);
    if (done) {
        ++report.written;
        return true;
    }
    report.stopped = done.error().code != ErrorCode::Refused;
    report.errors.push_back(std::move(done).error());
    return !report.stopped;
}

// From the open position to the last frame. Offsets only grow until the walk wraps back
// to the start.
void WriteFilmFrames(FilmStream& stream, const std::string& path, const std::string& base,
                     const PictureWriter& writer, const InputIdentities& inputs, FrameExportReport& report) {
    const auto write = [&] {
        if (stream.pausedAtStreamHeader()) return true;
        const std::string name = base + "_fr_" + std::to_string(report.written) + writer.extension;
        return WriteFrame(inputs, writer, name, stream.picture(), report);
    };
    if (!write()) return;
    for (int64_t previous = stream.offset();;) {
        const Status next = stream.Next();
        if (stream.offset() <= previous || (!next && next.error().legacyCode == 2)) break;
        previous = stream.offset();
        if (next) {
            if (!write()) return;
        } else if (next.error().legacyCode != 4) {  // 4: a film chunk that holds no frame
            const int legacy = next.error().legacyCode;
            report.errors.push_back(MakeError(next.error().code,
                                              "the frame at offset " + std::to_string(previous) +
                                                  " cannot be decoded (" + std::to_string(legacy) + ")",
                                              legacy)
                                        .InFile(path));
        }
    }
}

void WriteSequenceFrames(std::vector<std::unique_ptr<FrameSequence>>& sequences, const std::string& path,
                         const std::string& base, const PictureWriter& writer, const InputIdentities& inputs,
                         FrameExportReport& report) {
    for (const std::unique_ptr<FrameSequence>& sequence : sequences) {
        const std::string prefix = sequences.size() > 1 ? base + "_" + sequence->Label() : base;
        for (std::size_t k = 0; k < sequence->FrameCount(); ++k) {
            Result<Frame> frame = sequence->Next();
            if (!frame) {
                report.errors.push_back(std::move(frame).error().InFile(path));
                continue;
            }
            const std::string name = prefix + "_fr_" + std::to_string(k) + writer.extension;
            if (!WriteFrame(inputs, writer, name, frame->picture, report)) return;
        }
    }
}

}  // namespace

Result<FrameExportReport> ExportFrames(const std::string& path, const std::string& base, const PictureWriter& writer) {
    InputIdentities inputs;
    inputs.Add(path);
    FrameExportReport report;
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    if (!source) return std::move(source).error();
    if (Result<std::vector<std::unique_ptr<FrameSequence>>> sequences = OpenFrameSequences(*source)) {
        WriteSequenceFrames(*sequences, path, base, writer, inputs, report);
    } else if (Result<FilmStream> stream = FilmStream::Open(*source)) {
        WriteFilmFrames(*stream, path, base, writer, inputs, report);
        // Told even after a stop: the walk's own error names no file.
        if (const std::optional<Error>& cut = stream->walkCutShort()) report.cutShort = Error(*cut).InFile(path);
    } else {
        return MakeError(ErrorCode::NotThisKind, "not a stream").InFile(path);
    }
    return report;
}

}  // namespace tarnwick
