#include "service/disc_unpack.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "audio/wav.h"
#include "core/file_identity.h"
#include "core/folder_space.h"
#include "core/output_file.h"
#include "disc/disc_sources.h"
#include "disc/entry_name.h"
#include "disc/file_extents.h"

namespace tarnwick {

namespace {

// Large enough that a big file takes few reads, small enough that zeroing it costs less
// than the copy of a small disc: each page of it is a fault when first touched.
constexpr std::size_t kCopyBlock = 1 << 16;

struct PlannedItem {
    std::string target;                  // relative to the unpack folder
    std::shared_ptr<ByteSource> source;  // none for a folder
    bool track = false;                  // written as WAV from the track's AIFF
};

// The whole tree as folders and files with their sources, checked; nothing written.
struct Plan {
    std::vector<PlannedItem> items;
    uint64_t bytes = 0;
};

std::string JoinTarget(const std::string& folder, const std::string& name) { return folder.empty() ? name : folder + '/' + name; }

Result<Plan> MakePlan(DiscImage& image, std::vector<std::string>& warnings) {
    Plan plan;
    // Each folder's target by its names in the image, which may hold '/' themselves.
    std::map<std::vector<std::string>, std::string> folderTargets{{{}, ""}};
    std::map<std::string, UnpackNames> used;  // names taken in each target folder
    FileExtents extents;
    const auto visit = [&](const std::vector<std::string>& folders, const DiscEntry& entry) -> Status {
        if (Status placed = extents.Add(image, folders, entry); !placed) return placed;
        const std::string parentTarget = folderTargets.at(folders);
        const std::string name = used[parentTarget].Next(entry.record.name, entry.audioTrack != 0);
        PlannedItem item{JoinTarget(parentTarget, name), nullptr, entry.audioTrack != 0};
        if (entry.IsFolder()) {
            std::vector<std::string> names = folders;
            names.push_back(entry.record.name);
            folderTargets[std::move(names)] = item.target;
        } else {
            Result<std::shared_ptr<ByteSource>> source = image.OpenEntry(entry, JoinImagePath(folders, entry.record.name));
            if (!source) return std::move(source).error();
            item.source = std::move(*source);
            const int64_t size = item.source->Size();
            plan.bytes += static_cast<uint64_t>(item.track ? size - kTrackAiffHeaderBytes + int64_t{kWavHeaderBytes} : size);
        }
        plan.items.push_back(std::move(item));
        return {};
    };
    if (Status walked = image.Walk("", visit, warnings); !walked) return std::move(walked).error();
    if (Status apart = extents.CheckApart(image); !apart) return std::move(apart).error();
    return plan;
}

// A file's bytes copied block by block; a track's AIFF samples turned back to the
// little-endian order of a WAV file behind its header.
Result<int64_t> WriteItem(ByteSource& source, bool track, const std::string& target, Naming naming,
                          std::vector<uint8_t>& buffer) {
    Result<OutputFile> out = OutputFile::Create(target, naming);
    if (!out) return std::move(out).error();
    int64_t offset = 0, written = 0;
    if (track) {
        offset = kTrackAiffHeaderBytes;
        const auto samples = static_cast<std::size_t>((source.Size() - offset) / 2);
        Result<std::array<uint8_t, kWavHeaderBytes>> header = WavHeader({SoundEncoding::Pcm16, 44100, 2}, samples);
        if (!header) return std::move(header).error().InFile(source.Name());
        if (Status put = out->Write(header->data(), header->size()); !put) return std::move(put).error();
        written += kWavHeaderBytes;
    }
    // A file an ISO holds whole is copied in the kernel; what the copy could not reach (an
    // image cut short) goes through the reads below, which refuse it.
    if (const std::optional<FileSpan> span = track ? std::nullopt : source.Span()) {
        Result<int64_t> copied = out->CopyFrom(span->fd, span->offset, source.Size());
        if (!copied) return std::move(copied).error().InFile(source.Name());
        offset = written = *copied;
    }
    while (offset < source.Size()) {
        Result<std::size_t> got = source.ReadAt(offset, buffer.data(), buffer.size());
        if (!got) return std::move(got).error();
        if (*got == 0) break;
        if (track)
            for (std::size_t i = 0; i + 1 < *got; i += 2) std::swap(buffer[i], buffer[i + 1]);
        if (Status put = out->Write(buffer.data(), *got); !put) return std::move(put).error();
        offset += static_cast<int64_t>(*got);
        written += static_cast<int64_t>(*got);
    }
    if (Status committed = out->Commit(); !committed) return std::move(committed).error();
    return written;
}

// Every byte of a file read and dropped: a source that checks what it decodes (a CHD's
// hunks) refuses a damaged file here, before anything is written. A file lying whole in
// one plain file has nothing to check.
Status CheckItem(const PlannedItem& item, std::vector<uint8_t>& buffer) {
    ByteSource& source = *item.source;
    if (!item.track && source.Span()) return {};
    for (int64_t offset = 0; offset < source.Size();) {
        Result<std::size_t> got = source.ReadAt(offset, buffer.data(), buffer.size());
        if (!got) return std::move(got).error();
        if (*got == 0) break;
        offset += static_cast<int64_t>(*got);
    }
    return {};
}

}  // namespace

std::string UnpackNames::Next(const std::string& stored, bool track) {
    const std::string base = SafeEntryName(stored) + (track ? ".wav" : "");
    std::string name = base;
    for (int n = 2; !used_.insert(name).second; ++n) name = base + "~" + std::to_string(n);
    return name;
}

std::string DiscUnpackFolder(const std::string& imagePath) { return imagePath + ".files"; }

Result<int64_t> WriteTrackWav(ByteSource& track, const std::string& target, Naming naming) {
    std::vector<uint8_t> buffer(kCopyBlock);
    return WriteItem(track, true, target, naming, buffer);
}

Result<std::string> MakeImageOutputFolder(const std::string& imagePath, const std::vector<std::string>& folders) {
    std::string folder = DiscUnpackFolder(imagePath);
    if (Status made = MakeOwnFolder(folder); !made) return std::move(made).error();
    for (const std::string& name : folders) {
        folder += "/" + SafeEntryName(name);
        if (Status made = MakeOwnFolder(folder); !made) return std::move(made).error();
    }
    return folder;
}

UnpackReport UnpackDisc(DiscImage& image, const std::string& folder) {
    UnpackReport report;
    report.folder = folder;
    const auto fail = [&](Error error) {
        report.error = std::move(error);
        return report;
    };
    Result<Plan> plan = MakePlan(image, report.warnings);
    if (!plan) return fail(std::move(plan).error());
    // The folder and its parents may be new: the file system of the nearest that is not must
    // hold them. They are made only once the image has passed every check.
    std::error_code ec;
    std::filesystem::path checked = std::filesystem::path(folder).lexically_normal();
    if (!checked.has_filename()) checked = checked.parent_path();
    const std::filesystem::path wanted = checked;
    while (!checked.empty() && !std::filesystem::exists(checked, ec)) checked = checked.parent_path();
    if (checked.empty()) checked = ".";
    if (Status space = CheckFreeSpace(checked.string(), plan->bytes, plan->items.size() + 1); !space)
        return fail(std::move(space).error());
    std::vector<uint8_t> buffer(kCopyBlock);
    for (const PlannedItem& item : plan->items)
        if (item.source)
            if (Status sound = CheckItem(item, buffer); !sound) return fail(std::move(sound).error());
    if (wanted.has_parent_path()) std::filesystem::create_directories(wanted.parent_path(), ec);
    if (Status own = MakeOwnFolder(folder); !own) return fail(std::move(own).error());

    InputIdentities inputs;
    for (const std::string& file : image.Files()) inputs.Add(file);
    for (const PlannedItem& item : plan->items) {
        const std::string target = folder + "/" + item.target;
        if (!item.source) {
            if (Status made = MakeOwnFolder(target); !made) return fail(std::move(made).error());
            ++report.folders;
            continue;
        }
        if (Status allowed = inputs.CheckTarget(target); !allowed) return fail(std::move(allowed).error());
        Result<int64_t> written = WriteItem(*item.source, item.track, target, Naming::FromInput, buffer);
        if (!written) return fail(std::move(written).error());
        ++report.files;
        report.bytes += *written;
    }
    return report;
}

}  // namespace tarnwick
