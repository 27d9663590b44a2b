/*
 * Streams a planned disc out from front to back. WriteDisc picks a writer by form; the ISO and BIN
 * writers append the plan's runs in order, so a sector's place in the output follows from what was
 * written before it. A run that one descriptor can supply is copied whole, and PlanReader makes
 * the rest in batches. A failure, or a progress callback that answers false, returns before
 * Commit. The CHD path runs the other way round: the CHD writer asks for frames by number and
 * PlanReader answers.
 */
#include "disc/disc_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "core/file.h"
#include "core/output_file.h"
#include "disc/image_file.h"

namespace tarnwick {

namespace {

// Sectors made or read a batch at a time: few calls, little memory.
constexpr uint32_t kBatch = 128;

// Sums the frames the writers report and turns a false answer from the callback into a Refused
// error, which travels up like a failed write. The callback is held by reference, so it must
// outlive this object; an empty one never stops the work.
class Progress {
public:
    Progress(const ChdProgress& told, uint64_t total) : told_(told), total_(total) {}
    Status Add(uint64_t frames) {
        done_ += frames;
        if (told_ && !told_(done_, total_)) return MakeError(ErrorCode::Refused, "stopped before the disc was whole");
        return {};
    }

private:
    const ChdProgress& told_;
    uint64_t total_;
    uint64_t done_ = 0;
};

// `size` bytes of a file, then zeros to the end of its run.
Status CopyFilePadded(OutputFile& out, const PlannedRun& run) {
    File file = File::OpenRead(run.path);
    if (!file.IsOpen()) return OpenReadError(errno).InFile(run.path);
    // The plan's folder records already hold the planned size, so a file that has grown or shrunk
    // since cannot be written as it now is.
    if (file.Size() != run.size)
        return MakeError(ErrorCode::BadData, "it changed while the disc was written").InFile(run.path);
    Result<int64_t> copied = out.CopyFrom(file.fd(), 0, run.size);
    if (!copied) return std::move(copied).error().InFile(run.path);
    if (*copied != run.size) return MakeError(ErrorCode::BadData, "it changed while the disc was written").InFile(run.path);
    // A file shorter than the blocks it keeps leaves zeros after it.
    const std::vector<uint8_t> zeros(kDataSectorBytes * kBatch);
    // A run of 3 sectors holding 5,000 bytes has 6,144 - 5,000 = 1,144 zeros to write. The loop
    // goes round again only when more than the 128-sector buffer is left.
    for (int64_t left = int64_t{run.count} * kDataSectorBytes - run.size; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(left, static_cast<int64_t>(zeros.size())));
        if (Status put = out.Write(zeros.data(), n); !put) return put;
        left -= static_cast<int64_t>(n);
    }
    return {};
}

// Tries three routes in turn: a file on disk, a span of the image that can be copied directly,
// then batches through PlanReader. The first two report the run as one step, so a callback can
// stop them only between runs.
Status WriteIsoRun(OutputFile& out, PlanReader& reader, const DiscPlan& plan, const PlannedRun& run,
                   std::vector<uint8_t>& buffer, Progress& progress) {
    if (run.from == PlannedRun::From::File) {
        if (Status copied = CopyFilePadded(out, run); !copied) return copied;
        return progress.Add(run.count);
    }
    if (run.from == PlannedRun::From::Image)
        if (const std::optional<FileSpan> span = plan.image->DataSpan({run.first, run.count})) {
            const int64_t bytes = int64_t{run.count} * kDataSectorBytes;
            Result<int64_t> copied = out.CopyFrom(span->fd, span->offset, bytes);
            if (!copied) return std::move(copied).error().InFile(plan.imageName);
            if (*copied != bytes) return MakeError(ErrorCode::BadData, "the image ends inside its data track").InFile(plan.imageName);
            return progress.Add(run.count);
        }
    for (uint32_t at = 0; at < run.count; at += kBatch) {
        const uint32_t n = std::min(kBatch, run.count - at);
        if (Status read = reader.ReadData(run, at, n, buffer.data()); !read) return read;
        if (Status put = out.Write(buffer.data(), std::size_t{n} * kDataSectorBytes); !put) return put;
        if (Status told = progress.Add(n); !told) return told;
    }
    return {};
}

Status WriteIso(const DiscPlan& plan, const std::string& path, Progress& progress) {
    Result<OutputFile> out = OutputFile::Create(path, Naming::ByUser);
    if (!out) return std::move(out).error();
    PlanReader reader(plan);
    std::vector<uint8_t> buffer(std::size_t{kBatch} * kDataSectorBytes);
    for (const PlannedRun& run : plan.runs)
        if (Status written = WriteIsoRun(*out, reader, plan, run, buffer, progress); !written) return written;
    return out->Commit();
}

// Raw frames of a span of the image copied as they stand; false when the image keeps none.
Result<bool> CopyRaw(OutputFile& out, const DiscPlan& plan, const DiscTrack& track, uint32_t first, uint32_t count) {
    // An audio track is asked for from 0, so `first` counts from the track's start and not the
    // disc's. False comes back only before a byte is written; a copy that ends short is an error,
    // since a caller that fell back to batches would append the same sectors twice.
    const std::optional<FileSpan> span = plan.image->RawSpan(track, {first, count});
    if (!span) return false;
    const int64_t bytes = int64_t{count} * kRawSectorBytes;
    Result<int64_t> copied = out.CopyFrom(span->fd, span->offset, bytes);
    if (!copied) return std::move(copied).error().InFile(plan.imageName);
    if (*copied != bytes) return MakeError(ErrorCode::BadData, "the image ends inside track " + std::to_string(track.number)).InFile(plan.imageName);
    return true;
}

// The number matters for audio alone: the first data track matches whatever number is given. A
// null answer sends the caller to PlanReader.
const DiscTrack* ImageTrack(const DiscPlan& plan, TrackKind kind, int number) {
    for (const DiscTrack& track : plan.image->Tracks())
        if (track.kind == kind && (kind == TrackKind::Data || track.number == number)) return &track;
    return nullptr;
}

// Lays down the data track, then the audio tracks in plan order, each with its pregap in front.
// CueText works out its indexes from the same order and lengths, so the two must change together.
Status WriteBin(const DiscPlan& plan, const std::string& path, Progress& progress) {
    Result<OutputFile> out = OutputFile::Create(path, Naming::ByUser);
    if (!out) return std::move(out).error();
    PlanReader reader(plan);
    std::vector<uint8_t> buffer(std::size_t{kBatch} * kRawSectorBytes);
    // `read(at, n)` must leave n raw sectors at the start of `buffer`, with `at` counted from the
    // start of the stretch asked for. A count of 0 writes nothing and succeeds.
    const auto batches = [&](uint32_t count, const auto& read) -> Status {
        for (uint32_t at = 0; at < count; at += kBatch) {
            const uint32_t n = std::min(kBatch, count - at);
            if (Status got = read(at, n); !got) return got;
            if (Status put = out->Write(buffer.data(), std::size_t{n} * kRawSectorBytes); !put) return put;
            if (Status told = progress.Add(n); !told) return told;
        }
        return {};
    };
    for (const PlannedRun& run : plan.runs) {
        if (run.from == PlannedRun::From::Image)
            if (const DiscTrack* data = ImageTrack(plan, TrackKind::Data, 0)) {
                Result<bool> copied = CopyRaw(*out, plan, *data, run.first, run.count);
                if (!copied) return std::move(copied).error();
                if (*copied) {
                    if (Status told = progress.Add(run.count); !told) return told;
                    continue;
                }
            }
        if (Status written = batches(run.count, [&](uint32_t at, uint32_t n) {
                return reader.ReadRawData(run, at, n, buffer.data());
            });
            !written)
            return written;
    }
    for (const PlannedAudio& track : plan.audio) {
        uint32_t first = 0;
        if (const DiscTrack* source = track.fromImage ? ImageTrack(plan, TrackKind::Audio, track.number) : nullptr) {
            const std::vector<uint8_t> silence(std::size_t{track.pregap} * kRawSectorBytes);
            if (Status put = out->Write(silence.data(), silence.size()); !put) return put;
            Result<bool> copied = CopyRaw(*out, plan, *source, 0, track.frames);
            if (!copied) return std::move(copied).error();
            // With a pregap of 150 and 1,000 frames, a raw copy gives 1,150 and leaves nothing for
            // the batches; without one, 150 stands for the silence just written and the batches
            // read the 1,000 frames from position 150.
            first = *copied ? track.pregap + track.frames : track.pregap;
            if (Status told = progress.Add(first); !told) return told;
        }
        if (Status written = batches(track.pregap + track.frames - first, [&](uint32_t at, uint32_t n) {
                return reader.ReadAudio(track, first + at, n, buffer.data());
            });
            !written)
            return written;
    }
    return out->Commit();
}

// Minutes, seconds and frames at 75 frames a second: 16,675 frames are 3 minutes (13,500), 42
// seconds (3,150) and 25 frames, 03:42:25.
std::string Msf(uint64_t frames) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(frames / (60 * 75)),
                  static_cast<unsigned>(frames / 75 % 60), static_cast<unsigned>(frames % 75));
    return text;
}

// Times count from the start of the BIN, so the first audio track begins at `dataSectors`. After
// 10,000 data sectors a track with a pregap of 150 gets INDEX 00 at 02:13:25 and INDEX 01 at
// 02:15:25. The pregap is an INDEX 00 and not a PREGAP line because its frames are in the BIN.
std::string CueText(const DiscPlan& plan, const std::string& binName) {
    std::string text = "FILE \"" + binName + "\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
    uint64_t at = plan.dataSectors;
    for (const PlannedAudio& track : plan.audio) {
        char number[8];
        std::snprintf(number, sizeof number, "%02d", track.number);
        text += std::string("  TRACK ") + number + " AUDIO\n";
        if (track.pregap > 0) text += "    INDEX 00 " + Msf(at) + "\n";
        text += "    INDEX 01 " + Msf(at + track.pregap) + "\n";
        at += uint64_t{track.pregap} + track.frames;
    }
    return text;
}

Status WriteBinCue(const DiscPlan& plan, const std::string& cuePath, Progress& progress) {
    const std::string binPath = BinPathFor(cuePath);
    const std::string binName = binPath.substr(binPath.rfind('/') + 1);
    // The name goes between quotes on one line of the sheet: a quote would end it early and a line
    // break would split the line.
    if (binName.find('"') != std::string::npos || std::any_of(binName.begin(), binName.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20;
        }))
        return MakeError(ErrorCode::Usage, "a cue sheet cannot name a file whose name holds '\"' or control bytes")
            .InFile(cuePath);
    // The cue sheet is opened first so that a folder that takes no file fails before the BIN
    // is written, and put in place after it, so that it never names a BIN not yet there.
    Result<OutputFile> cue = OutputFile::Create(cuePath, Naming::ByUser);
    if (!cue) return std::move(cue).error();
    const std::string text = CueText(plan, binName);
    if (Status put = cue->Write(text.data(), text.size()); !put) return put;
    if (Status bin = WriteBin(plan, binPath, progress); !bin) return bin;
    return cue->Commit();
}

Status WriteChd(const DiscPlan& plan, const std::string& path, const ChdProgress& progress) {
    std::vector<ChdTrackLayout> tracks{{1, TrackKind::Data, plan.dataSectors, 0}};
    for (const PlannedAudio& track : plan.audio)
        tracks.push_back({track.number, TrackKind::Audio, track.pregap + track.frames, track.pregap});
    PlanReader reader(plan);
    // The writer may ask for frames from its compressing threads; the image's sector source
    // keeps a cache that one reader at a time may change.
    std::mutex reading;
    return WriteCdChd(
        path, tracks,
        [&](uint64_t first, uint32_t count, uint8_t* out) {
            std::lock_guard lock(reading);
            return reader.ReadFrames(first, count, out);
        },
        progress);
}

}  // namespace

std::optional<DiscForm> DiscFormOf(const std::string& path) {
    const std::string ext = LowerExtension(path);
    if (ext == "iso") return DiscForm::Iso;
    if (ext == "cue") return DiscForm::BinCue;
    if (ext == "chd") return DiscForm::Chd;
    return std::nullopt;
}

// Expects a path DiscFormOf took for a cue sheet, so that the last dot is the extension's:
// `a/game.cue` gives `a/game.bin`.
std::string BinPathFor(const std::string& cuePath) {
    const std::size_t dot = cuePath.rfind('.');
    return cuePath.substr(0, dot) + ".bin";
}

uint64_t DiscOutputBytes(const DiscPlan& plan, DiscForm form) {
    switch (form) {
    case DiscForm::Iso: return uint64_t{plan.dataSectors} * kDataSectorBytes;
    case DiscForm::BinCue: return PlanFrames(plan) * kRawSectorBytes + 4096;
    case DiscForm::Chd: return 0;
    }
    return 0;
}

Status WriteDisc(const DiscPlan& plan, const std::string& path, DiscForm form, const ChdProgress& progress) {
    // The total has to match what the writer adds up: an ISO reports data sectors alone, a BIN the
    // audio and pregaps too. The CHD writer is handed the callback itself and does not use this
    // count.
    Progress counted(progress, form == DiscForm::Iso ? plan.dataSectors : PlanFrames(plan));
    switch (form) {
    case DiscForm::Iso: return WriteIso(plan, path, counted);
    case DiscForm::BinCue: return WriteBinCue(plan, path, counted);
    case DiscForm::Chd: return WriteChd(plan, path, progress);
    }
    return {};
}

}  // namespace tarnwick
