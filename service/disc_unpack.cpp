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
    std::map<std::string, std::set<std::string>> used;  // names taken in each target folder
    const auto visit = [&](const std::vector<std::string>& folders, const DiscEntry& entry) -> Status {
        const std::string parentTarget = folderTargets.at(folders);
        const std::string base = SafeEntryName(entry.record.name) + (entry.audioTrack ? ".wav" : "");
        std::string name = base;
        for (int n = 2; !used[parentTarget].insert(name).second; ++n) name = base + "~" + std::to_string(n);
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
    return plan;
}

// A file's bytes copied block by block; a track's AIFF samples turned back to the
// little-endian order of a WAV file behind its header.
Result<int64_t> WriteItem(const PlannedItem& item, const std::string& target, std::vector<uint8_t>& buffer) {
    Result<OutputFile> out = OutputFile::Create(target, Naming::FromInput);
    if (!out) return std::move(out).error();
    ByteSource& source = *item.source;
    int64_t offset = 0, written = 0;
    if (item.track) {
        offset = kTrackAiffHeaderBytes;
        const auto samples = static_cast<std::size_t>((source.Size() - offset) / 2);
        Result<std::array<uint8_t, kWavHeaderBytes>> header = WavHeader({SoundEncoding::Pcm16, 44100, 2}, samples);
        if (!header) return std::move(header).error().InFile(source.Name());
        if (Status put = out->Write(header->data(), header->size()); !put) return std::move(put).error();
        written += kWavHeaderBytes;
    }
    // A file an ISO holds whole is copied in the kernel; what the copy could not reach (an
    // image cut short) goes through the reads below, which refuse it.
    if (const std::optional<FileSpan> span = item.track ? std::nullopt : source.Span()) {
        Result<int64_t> copied = out->CopyFrom(span->fd, span->offset, source.Size());
        if (!copied) return std::move(copied).error().InFile(source.Name());
        offset = written = *copied;
    }
    while (offset < source.Size()) {
        Result<std::size_t> got = source.ReadAt(offset, buffer.data(), buffer.size());
        if (!got) return std::move(got).error();
        if (*got == 0) break;
        if (item.track)
            for (std::size_t i = 0; i + 1 < *got; i += 2) std::swap(buffer[i], buffer[i + 1]);
        if (Status put = out->Write(buffer.data(), *got); !put) return std::move(put).error();
        offset += static_cast<int64_t>(*got);
        written += static_cast<int64_t>(*got);
    }
    if (Status committed = out->Commit(); !committed) return std::move(committed).error();
    return written;
}

}  // namespace

std::string DiscUnpackFolder(const std::string& imagePath) { return imagePath + ".files"; }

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
    // The folder itself may be new: its parent's file system is the one that must hold it.
    std::error_code ec;
    std::string checked = folder;
    if (!std::filesystem::exists(folder, ec)) {
        std::filesystem::path named(folder);
        if (!named.has_filename()) named = named.parent_path();
        checked = named.parent_path().string();
    }
    if (checked.empty()) checked = ".";
    if (Status space = CheckFreeSpace(checked, plan->bytes, plan->items.size() + 1); !space)
        return fail(std::move(space).error());
    if (Status made = MakeOwnFolder(folder); !made) return fail(std::move(made).error());

    InputIdentities inputs;
    for (const std::string& file : image.Files()) inputs.Add(file);
    std::vector<uint8_t> buffer(kCopyBlock);
    for (const PlannedItem& item : plan->items) {
        const std::string target = folder + "/" + item.target;
        if (!item.source) {
            if (Status made = MakeOwnFolder(target); !made) return fail(std::move(made).error());
            ++report.folders;
            continue;
        }
        if (Status allowed = inputs.CheckTarget(target); !allowed) return fail(std::move(allowed).error());
        Result<int64_t> written = WriteItem(item, target, buffer);
        if (!written) return fail(std::move(written).error());
        ++report.files;
        report.bytes += *written;
    }
    return report;
}

}  // namespace tarnwick
