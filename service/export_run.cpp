/*
 * Exports disc images, folders and single files into one output folder, in two steps. PlanExport
 * opens the sources and fixes where each file's output goes, so that a bad source is told before
 * anything is written. RunExport lets a pool of workers draw items from that plan; each item is
 * hashed, then turned into PNG, FLAC or film files where its kind is known, and copied as it is
 * where not. The workers keep results in one slot per item, so the report follows the plan's order
 * whichever worker ends first. After they are joined, the disc tracks are digested and the
 * manifests and pages written; a resumed run starts from the CSV manifest an earlier run left.
 */
#include "service/export_run.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "archive/big_listing.h"
#include "audio/flac_writer.h"
#include "audio/sound_file.h"
#include "audio/stream_sound.h"
#include "core/file_identity.h"
#include "core/folder_space.h"
#include "core/output_file.h"
#include "core/png.h"
#include "core/sha1.h"
#include "disc/disc_image.h"
#include "disc/entry_name.h"
#include "disc/image_file.h"
#include "load/loader.h"
#include "service/export_manifest.h"
#include "service/export_pages.h"
#include "service/export_tracks.h"
#include "stream/film_stream.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// The step in which sources are hashed and copied: 1 MiB. The cancel flag is looked at before each
// step, so a larger block would make a cancel slower to take effect.
constexpr std::size_t kReadBlock = 1 << 20;
// Files up to this size are read into memory once, each by the worker at work on it.
constexpr int64_t kHeldBytes = int64_t{64} << 20;
// Archives inside archives are exported to this depth, and copied below it.
constexpr int kMaxArchiveDepth = 4;

// The bytes of a member of an archive, read from the archive's own source.
class RangeSource final : public ByteSource {
public:
    // Shares ownership of the parent, so a member stays readable after the archive's own handle is
    // gone. When the parent is held in memory, its bytes stay there just as long.
    RangeSource(std::shared_ptr<ByteSource> parent, int64_t offset, int64_t size, std::string name)
        : parent_(std::move(parent)), offset_(offset), size_(size), name_(std::move(name)) {}
    int64_t Size() const override { return size_; }
    Result<std::size_t> ReadAt(int64_t offset, void* buffer, std::size_t count) override {
        // A read from the end on gives zero bytes and no error, which Hold and Copy rely on to
        // notice a source that ends early.
        if (offset < 0 || offset >= size_) return std::size_t{0};
        // The count is cut at the member's end so that no byte of the next member is returned. For
        // a member of 50 bytes at 1000, a read of 100 at offset 30 becomes a read of 20 at 1030 in
        // the parent.
        return parent_->ReadAt(offset_ + offset, buffer, static_cast<std::size_t>(std::min<int64_t>(
                                                                 static_cast<int64_t>(count), size_ - offset)));
    }
    const std::string& Name() const override { return name_; }

private:
    std::shared_ptr<ByteSource> parent_;
    int64_t offset_, size_;
    std::string name_;
};

// A file's bytes held in memory.
class MemorySource final : public ByteSource {
public:
    MemorySource(std::vector<uint8_t> bytes, std::string name) : bytes_(std::move(bytes)), name_(std::move(name)) {}
    int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
    Result<std::size_t> ReadAt(int64_t offset, void* buffer, std::size_t count) override {
        // This must come before the subtraction below, which is unsigned: an offset past the end
        // would wrap round to a huge count.
        if (offset < 0 || offset >= Size()) return std::size_t{0};
        const std::size_t n = std::min(count, bytes_.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, bytes_.data() + offset, n);
        return n;
    }
    const std::string& Name() const override { return name_; }

private:
    std::vector<uint8_t> bytes_;
    std::string name_;
};

std::string Lowered(std::string text) {
    // tolower takes an int that must be EOF or fit an unsigned char, so a plain negative char from
    // a name outside ASCII has to be cast first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Without a folder the name stands alone, with no slash in front. Places have to stay relative:
// joined to the output folder, one that began with a slash would replace that folder instead of
// going below it.
std::string Join(const std::string& folder, const std::string& name) { return folder.empty() ? name : folder + "/" + name; }

// A name not yet used in its folder of the output: "~2", "~3", ... after names used before.
std::string UniqueName(std::map<std::string, std::set<std::string>>& used, const std::string& folder,
                       const std::string& base) {
    std::string name = base;
    // The insert both asks for the name and reserves it. Names are compared in lower case, so that
    // two of them do not meet in one file on a disk that ignores case: after "Readme", the name
    // "README" becomes "README~2", and a third spelling gets "~3".
    for (int n = 2; !used[folder].insert(Lowered(name)).second; ++n) name = base + "~" + std::to_string(n);
    return name;
}

std::string Hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// Plans one file of the image, or the tree below a folder of it, and in the second case adds the
// label's facts and the disc's tracks too. An error may leave the plan half filled; PlanExport
// then returns the error and drops the plan.
Status PlanImage(const std::string& operand, const std::string& prefix, ExportPlan& plan) {
    // An operand without an inner path stands for the whole image and is walked from "/".
    const std::optional<ImageLocation> location = ParseImageLocation(operand);
    const std::string imagePath = location ? location->image : operand;
    Result<OpenedImage> sectors = OpenDiscImage(imagePath);
    if (!sectors) return std::move(sectors).error();
    Result<std::shared_ptr<DiscImage>> opened = DiscImage::FromSectors(sectors->sectors, imagePath, sectors->files);
    if (!opened) return std::move(opened).error();
    DiscImage& image = **opened;
    const std::string inner = location ? location->inner : "/";
    // This form without outer slashes is for joining names: "/art/" becomes "art" and "/" becomes
    // empty. Find and Walk are given the inner path as it was written.
    std::string innerPath = inner;
    while (!innerPath.empty() && innerPath.front() == '/') innerPath.erase(0, 1);
    while (!innerPath.empty() && innerPath.back() == '/') innerPath.pop_back();
    // All files the image names as its own count as inputs, because Prepare checks each target
    // against this list before it is written.
    for (const std::string& file : image.Files()) plan.inputFiles.push_back(file);
    // IMAGE:/FILE: that one file, by its own name.
    if (Result<DiscEntry> found = image.Find(inner); found && !found->IsFolder()) {
        Result<std::shared_ptr<ByteSource>> source = image.OpenEntry(*found, innerPath);
        if (!source) return std::move(source).error();
        plan.bytes += static_cast<uint64_t>((*source)->Size());
        // The last field marks an audio track. Export then goes straight to the sound writer
        // instead of choosing by the file's kind.
        plan.items.push_back({std::move(*source), Join(prefix, SafeEntryName(found->record.name)), found->audioTrack != 0});
        plan.sources.push_back({operand, "", {}, {}});
        return {};
    }
    // Maps the folder names as they stand on the disc to the places given them in the output. The
    // two can differ, since a place is made from a safe and unique name: if "ART" became "ART~2",
    // its files must follow it there. The first entry puts the starting folder at the prefix.
    std::map<std::vector<std::string>, std::string> folderPlaces{{{}, prefix}};
    std::map<std::string, std::set<std::string>> used;
    const Status walked = image.Walk(
        inner,
        [&](const std::vector<std::string>& folders, const DiscEntry& entry) -> Status {
            // at() throws for a folder not yet recorded, so this depends on the walk naming a
            // folder before anything inside it.
            const std::string parent = folderPlaces.at(folders);
            const std::string place = Join(parent, UniqueName(used, parent, SafeEntryName(entry.record.name)));
            if (entry.IsFolder()) {
                std::vector<std::string> names = folders;
                names.push_back(entry.record.name);
                folderPlaces[std::move(names)] = place;
                return {};
            }
            // The full path inside the image goes along as the source's name, so that errors show
            // where on the disc the file lies and not its changed name in the output.
            Result<std::shared_ptr<ByteSource>> source = image.OpenEntry(entry, Join(innerPath, ShownEntryPath(folders, entry.record.name)));
            if (!source) return std::move(source).error();
            plan.bytes += static_cast<uint64_t>((*source)->Size());
            plan.items.push_back({std::move(*source), place, entry.audioTrack != 0});
            return {};
        },
        plan.warnings);
    if (!walked) return walked;
    const OperaLabel& label = image.Label();
    ExportSourceFacts facts;
    facts.path = operand;
    facts.fields.emplace_back("volume name", ShownEntryName(label.identifier));
    if (!label.commentary.empty()) facts.fields.emplace_back("commentary", ShownEntryName(label.commentary));
    facts.fields.emplace_back("volume id", Hex32(label.volumeId));
    facts.fields.emplace_back("root id", Hex32(label.root.id));
    facts.fields.emplace_back("blocks", std::to_string(label.blockCount) + " of " + std::to_string(label.blockSize) + " bytes");
    for (const DiscTrack& track : image.Tracks())
        facts.fields.emplace_back("track " + std::to_string(track.number),
                                  std::string(track.kind == TrackKind::Data ? "data, " : "audio, ") +
                                      std::to_string(track.sectorCount) + " sectors");
    Result<std::vector<uint32_t>> pregaps = ImageAudioPregaps(imagePath, image.Tracks());
    if (!pregaps) return std::move(pregaps).error();
    const std::string stem = fs::path(imagePath).stem().string();
    // plan.sources.size() is the index the facts will get when they are pushed below, and
    // RunExport uses it to put the track digests with them. Nothing may be added to plan.sources
    // between the two statements. The sectors are given away here, after the walk and the pregaps
    // are done.
    plan.discs.push_back({plan.sources.size(), Join(prefix, SafeEntryName(stem)),
                          ImageAsPlan(std::move(sectors->sectors), imagePath, *pregaps)});
    plan.sources.push_back(std::move(facts));
    return {};
}

// The file is opened while planning, so one that cannot be opened ends the plan before an output
// exists. Its path joins the inputs that no output may replace.
Status PlanFile(const fs::path& path, const std::string& place, ExportPlan& plan) {
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path.string());
    if (!source) return std::move(source).error();
    plan.bytes += static_cast<uint64_t>((*source)->Size());
    plan.items.push_back({std::move(*source), place, false});
    plan.inputFiles.push_back(path.string());
    return {};
}

// Depth first, names in order without case; links to folders are not followed.
Status PlanFolder(const fs::path& folder, const std::string& place, ExportPlan& plan) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    // A failed step leaves the loop just as the end of the folder does, so the check of ec after
    // it is what tells a folder read in part from a complete one.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) return MakeError(ErrorCode::CannotOpen, "cannot read the folder: " + ec.message()).InFile(folder.string());
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        const std::string x = a.path().filename().string(), y = b.path().filename().string();
        // The lowered name decides first and the exact name breaks ties, so "a" and "A" come in
        // the same order on each run, whatever order the file system lists them in.
        return std::pair(Lowered(x), x) < std::pair(Lowered(y), y);
    });
    for (const fs::directory_entry& entry : entries) {
        const std::string below = Join(place, entry.path().filename().string());
        // The link test has to come first, as is_directory looks through links and a link to a
        // parent folder would make the recursion endless. A link to a regular file passes the
        // second test and is exported as that file. Sockets, devices and dangling links match
        // neither and are left out.
        if (!entry.is_symlink(ec) && entry.is_directory(ec)) {
            if (Status planned = PlanFolder(entry.path(), below, plan); !planned) return planned;
        } else if (entry.is_regular_file(ec)) {
            if (Status planned = PlanFile(entry.path(), below, plan); !planned) return planned;
        }
    }
    return {};
}

// Whether `inner` is `outer` or lies inside it, links resolved as far as they exist.
bool Inside(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(inner, ec), b = fs::weakly_canonical(outer, ec);
    // Compares whole path components, not characters: "/a/bc" is not inside "/a/b", though the
    // text begins alike. The result is true when all of the outer path was matched, which includes
    // equal paths.
    const auto [end, unused] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end == b.end();
}

}  // namespace

// Having no default lets a compiler point out a new kind that has no name here; the return after
// the switch serves a value outside the enumeration.
const char* ExportKindName(ExportKind kind) {
    switch (kind) {
        case ExportKind::Picture: return "picture";
        case ExportKind::Animation: return "animation";
        case ExportKind::Film: return "film";
        case ExportKind::Sound: return "sound";
        case ExportKind::Track: return "track";
        case ExportKind::Archive: return "archive";
        case ExportKind::Other: return "other";
        case ExportKind::Refused: return "refused";
        case ExportKind::DiscTrack: return "disc track";
    }
    return "other";
}

// The first source that cannot be planned ends the whole plan. Each operand is tried as an image,
// then as a folder, then as a single file.
Result<ExportPlan> PlanExport(const std::vector<std::string>& sources, const std::string& folder) {
    ExportPlan plan;
    for (const std::string& operand : sources) {
        // One source's tree is the output's; several go under their own names.
        fs::path named = fs::path(operand).lexically_normal();
        // A path written with a slash at its end has no file name: "games/demo/" is cut to
        // "games/demo", so that the prefix becomes "demo" and not an empty name.
        if (!named.has_filename()) named = named.parent_path();
        std::string prefix = sources.size() == 1 ? "" : SafeEntryName(named.filename().string());
        std::error_code ec;
        // The test for a regular file lets a folder whose name looks like an image's go on to be
        // planned as a folder.
        if (ParseImageLocation(operand) || (IsDiscImageName(operand) && fs::is_regular_file(operand, ec))) {
            if (sources.size() > 1 && ParseImageLocation(operand)) prefix = SafeEntryName(ParseImageLocation(operand)->image);
            if (Status planned = PlanImage(operand, prefix, plan); !planned) return std::move(planned).error();
            continue;
        }
        if (fs::is_directory(operand, ec)) {
            // Otherwise the outputs of an earlier run would be listed as inputs of this one, and
            // the export would grow with each run.
            if (Inside(folder, operand))
                return MakeError(ErrorCode::Usage, "the output folder lies inside this source").InFile(operand);
            if (Status planned = PlanFolder(operand, prefix, plan); !planned) return std::move(planned).error();
            plan.sources.push_back({operand, "", {}, {}});
            continue;
        }
        if (Inside(operand, folder))
            return MakeError(ErrorCode::Usage, "the source lies inside the output folder").InFile(operand);
        // A path that is no image and no folder ends up here, even when nothing exists under it,
        // so that opening it gives the error.
        if (Status planned = PlanFile(operand, named.filename().string(), plan); !planned)
            return std::move(planned).error();
        plan.sources.push_back({operand, "", {}, {}});
    }
    return plan;
}

namespace {

// What the workers share while they export the items of one plan.
class ExportJob {
public:
    // The plan and the options are kept by reference and must outlive the job. The input
    // identities are complete before a worker starts; later they are just asked, without the
    // mutex.
    ExportJob(const ExportPlan& plan, const ExportOptions& options) : plan_(plan), options_(options) {
        for (const std::string& file : plan.inputFiles) inputs_.Add(file);
        progress_.files = plan.items.size();
        progress_.bytes = plan.bytes;
    }

    // Must be called before Run, since the workers read these rows without a lock.
    void Resume(std::map<std::string, ExportedFile> rows) { previous_ = std::move(rows); }

    ExportReport Run() {
        // The slots are made before a thread starts and the vector is not resized after that. A
        // worker writes just the slot of the index it drew, so no lock is needed.
        results_.resize(plan_.items.size());
        // Gives no more workers than items and at least one: 8 jobs for 3 items make 3 workers,
        // and 0 jobs or an empty plan make 1.
        const int workers = std::max(1, std::min<int>(options_.jobs, static_cast<int>(plan_.items.size())));
        std::vector<std::thread> threads;
        // Counts from 1 because the calling thread works too: for 4 workers, 3 threads are
        // started.
        for (int w = 1; w < workers; ++w) threads.emplace_back([this] { Work(); });
        Work();
        for (std::thread& thread : threads) thread.join();
        ExportReport report;
        for (std::optional<Result<std::vector<ExportedFile>>>& result : results_) {
            // A slot is still empty when its item was not begun, or was cut short by a cancel.
            if (!result) continue;
            if (!*result) {
                report.errors.push_back(std::move(*result).error());
                continue;
            }
            for (ExportedFile& row : **result) report.files.push_back(std::move(row));
        }
        report.cancelled = Cancelled();
        report.stopped = stopped_;
        return report;
    }

private:
    bool Cancelled() const { return options_.cancel && options_.cancel->load(); }

    void Work() {
        for (;;) {
            // The atomic step gives each index to one worker. After a stop or a cancel the index
            // drawn here is given up, while items other workers have begun are finished or cut
            // short in their own loops.
            const std::size_t i = next_++;
            if (i >= plan_.items.size() || Cancelled() || stopped_) return;
            const ExportItem& item = plan_.items[i];
            Report(item.place, 0, false);
            Result<std::vector<ExportedFile>> rows = ResumedRows(item);
            // No exception leaves a worker: one (no memory for a file, say) fails that file.
            try {
                // No rows means nothing could be taken over from an earlier run. Export itself
                // gives at least the file's own row when it succeeds, so an empty list is not
                // mistaken for a result.
                if (rows->empty()) rows = Export(item.source, item.place, item.track, 0);
            } catch (const std::exception& e) {
                rows = MakeError(ErrorCode::OutOfMemory, std::string("the export failed: ") + e.what()).InFile(item.source->Name());
            }
            // A file the cancel cut short is not told as finished, nor as failed.
            if (Cancelled()) return;
            // A failed write, such as on a full disk, would most likely meet the other files too,
            // so no new item is begun. Other errors cost just the item they belong to.
            if (!rows && rows.error().code == ErrorCode::WriteFailed) stopped_ = true;
            results_[i] = std::move(rows);
            // Failed and resumed items count with their full size as well, so that the bytes done
            // can reach the plan's total.
            Report(item.place, static_cast<uint64_t>(item.source->Size()), true);
        }
    }

    void Report(const std::string& place, uint64_t bytes, bool done) {
        if (!options_.progress) return;
        // The callback runs on a worker's thread with the mutex held, so calls come one at a time.
        // A slow callback holds up the other workers, which need the same mutex here and in
        // Prepare.
        const std::lock_guard<std::mutex> lock(mutex_);
        if (done) {
            ++progress_.filesDone;
            progress_.bytesDone += bytes;
        }
        progress_.current = place;
        options_.progress(progress_);
    }

    // The rows an earlier run wrote for the item and its members, when all their outputs are there.
    Result<std::vector<ExportedFile>> ResumedRows(const ExportItem& item) const {
        std::vector<ExportedFile> rows;
        if (!options_.resume) return rows;
        const auto own = previous_.find(item.place);
        // An item counts as the same file when its place and size agree; its bytes are not read to
        // compare digests.
        if (own == previous_.end() || own->second.size != item.source->Size()) return rows;
        // Takes the row over if its outputs are all still regular files in the output folder. A
        // single missing output makes the item, with all its members, be exported again.
        const auto kept = [&](const ExportedFile& row) {
            std::error_code ec;
            for (const std::string& output : row.outputs)
                if (!fs::is_regular_file(fs::path(options_.folder) / output, ec)) return false;
            rows.push_back(row);
            return true;
        };
        if (!kept(own->second)) return std::vector<ExportedFile>{};
        // The map is sorted by place, so the rows with this prefix lie side by side. For "art.big"
        // the search starts at "art.big.files/", takes "art.big.files/a" and also the nested
        // "art.big.files/b.files/c", and ends at the first place that begins otherwise. The suffix
        // must match the one in WriteMembers.
        const std::string members = item.place + ".files/";
        for (auto it = previous_.lower_bound(members); it != previous_.end() && it->first.starts_with(members); ++it)
            if (!kept(it->second)) return std::vector<ExportedFile>{};
        return rows;
    }

    // These codes speak of the output or of a cancel, not of what is in the source, so Export does
    // not answer them by copying the file.
    static bool IsWriteError(const Error& error) {
        return error.code == ErrorCode::WriteFailed || error.code == ErrorCode::Refused;
    }

    // Checks that `output` replaces no input and makes its folders, none through a link.
    Status Prepare(const std::string& output) {
        const std::string target = (fs::path(options_.folder) / output).string();
        if (Status allowed = inputs_.CheckTarget(target); !allowed) return allowed;
        std::string folder;
        // Takes the folders from the top down, each needing the one above: for "a/b/c.png" first
        // "a", then "a/b". The part after the last slash is the file and is not made.
        for (std::size_t slash = output.find('/'); slash != std::string::npos; slash = output.find('/', slash + 1)) {
            folder = output.substr(0, slash);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (madeFolders_.count(folder)) continue;
            }
            // The mutex is not held while the disk is at work, so two workers may both make the
            // same folder. MakeOwnFolder therefore has to accept one that is already there. The
            // folder is noted after success, so a failed one is tried again for the next file.
            if (Status made = MakeOwnFolder((fs::path(options_.folder) / folder).string()); !made) return made;
            const std::lock_guard<std::mutex> lock(mutex_);
            madeFolders_.insert(folder);
        }
        return {};
    }

    std::string Target(const std::string& output) const { return (fs::path(options_.folder) / output).string(); }

    // Reads the whole source once for its digests. A file of up to kHeldBytes is kept in
    // memory, so that the readers, the writers and the copy read it from there rather than
    // from the image again (a CHD's hunks would be decompressed once for each).
    Result<std::shared_ptr<ByteSource>> Hold(std::shared_ptr<ByteSource> source, ExportedFile& row) {
        const bool held = source->Size() <= kHeldBytes;
        // A held file gets a buffer of its full size, which each step fills further; a larger one
        // goes through a single block that is overwritten. A file of exactly 64 MiB is still held.
        std::vector<uint8_t> bytes(held ? static_cast<std::size_t>(source->Size()) : kReadBlock);
        Sha1 sha1;
        uLong crc = crc32(0, nullptr, 0);
        for (int64_t offset = 0; offset < source->Size();) {
            if (Cancelled()) return MakeError(ErrorCode::Refused, "cancelled").InFile(source->Name());
            uint8_t* at = held ? bytes.data() + offset : bytes.data();
            // A held read must not pass the end of the buffer: for 2.5 MiB the steps are 1, 1 and
            // 0.5 MiB. Reads may give less than asked, so the offset moves on by what came.
            const std::size_t want = held ? static_cast<std::size_t>(std::min<int64_t>(kReadBlock, source->Size() - offset)) : kReadBlock;
            Result<std::size_t> got = source->ReadAt(offset, at, want);
            if (!got) return std::move(got).error();
            // A source shorter than its stated size would otherwise keep this loop running for
            // ever, since the offset would no longer move.
            if (*got == 0) return MakeError(ErrorCode::CannotOpen, "the file ends early").InFile(source->Name());
            crc = crc32(crc, at, static_cast<uInt>(*got));
            sha1.Append(at, *got);
            offset += static_cast<int64_t>(*got);
        }
        row.crc32 = static_cast<uint32_t>(crc);
        row.sha1 = Sha1Hex(sha1.Finish());
        // Larger files go back to the caller unheld, and each later reader takes their bytes from
        // the original source again.
        if (!held) return source;
        return std::shared_ptr<ByteSource>(std::make_shared<MemorySource>(std::move(bytes), source->Name()));
    }

    // The source's bytes as they are, as `output`.
    Status Copy(ByteSource& source, const std::string& output, ExportedFile& row) {
        if (Status ready = Prepare(output); !ready) return ready;
        Result<OutputFile> out = OutputFile::Create(Target(output), Naming::FromInput);
        if (!out) return std::move(out).error();
        // For an empty source the buffer is empty and the loop is skipped, and an empty file is
        // committed.
        std::vector<uint8_t> buffer(static_cast<std::size_t>(std::min<int64_t>(kReadBlock, source.Size())));
        for (int64_t offset = 0; offset < source.Size();) {
            if (Cancelled()) return MakeError(ErrorCode::Refused, "cancelled").InFile(source.Name());
            Result<std::size_t> got = source.ReadAt(offset, buffer.data(), buffer.size());
            if (!got) return std::move(got).error();
            if (*got == 0) return MakeError(ErrorCode::CannotOpen, "the file ends early").InFile(source.Name());
            if (Status put = out->Write(buffer.data(), *got); !put) return put;
            offset += static_cast<int64_t>(*got);
        }
        // The commit comes after the last byte, and the row names the output after the commit, so
        // a row does not list a copy that was left half written.
        if (Status committed = out->Commit(); !committed) return committed;
        row.outputs.push_back(output);
        return {};
    }

    // `required` says what missing sound means: a failure for a sound file or a track, nothing at
    // all for an animation that may have no sound. Failed writes are errors either way. The sound
    // is read before Prepare, so no folder is made for a file that gives none.
    Status WriteSoundOf(ByteSource& source, const std::string& output, ExportedFile& row, bool required) {
        Result<Sound> sound = ReadSound(source);
        if (!sound) return required ? std::move(sound).error() : Status{};
        if (sound->samples.empty()) return required ? MakeError(ErrorCode::BadData, "the sound has no samples") : Status{};
        if (Status ready = Prepare(output); !ready) return ready;
        if (Status written = WriteFlac(Target(output), *sound, Naming::FromInput); !written) return written;
        row.outputs.push_back(output);
        return {};
    }

    Status WritePicture(std::shared_ptr<ByteSource> source, ExportedFile& row) {
        Result<LoadedFile> loaded = LoadResourceFile(std::move(source));
        if (!loaded) return std::move(loaded).error();
        // The ending is added to the whole name, so "logo.cel" and "logo.imag" give "logo.cel.png"
        // and "logo.imag.png" and do not meet in one file.
        const std::string output = row.place + ".png";
        if (Status ready = Prepare(output); !ready) return ready;
        if (Status written = WritePng(Target(output), Naming::FromInput, loaded->shown()); !written) return written;
        row.outputs.push_back(output);
        return {};
    }

    Status WriteAnimations(std::shared_ptr<ByteSource> source, ExportedFile& row) {
        // Export turns this error into a plain copy of the file with the text as its reason, so an
        // export without the media writers still keeps it.
        if (!options_.media) return MakeError(ErrorCode::Unsupported, "animated PNG files are not available in this build");
        Result<FrameSequences> sequences = OpenFrameSequences(source);
        if (!sequences) return std::move(sequences).error();
        for (const std::unique_ptr<FrameSequence>& sequence : *sequences) {
            // The label goes into the name when there are several sequences. Each output is noted
            // as soon as it is written, so that Export can remove the earlier ones if a later one
            // fails.
            const std::string output =
                row.place + (sequences->size() > 1 ? "_" + sequence->Label() : std::string()) + ".png";
            if (Status ready = Prepare(output); !ready) return ready;
            if (Status written = options_.media->WriteAnimation(Target(output), *sequence, [this] { return Cancelled(); });
                !written)
                return written;
            row.outputs.push_back(output);
        }
        return WriteSoundOf(*source, row.place + ".flac", row, false);
    }

    Status WriteFilmOf(std::shared_ptr<ByteSource> source, ExportedFile& row) {
        if (!options_.media) return MakeError(ErrorCode::Unsupported, "movies are not available in this build");
        Result<FilmStream> stream = FilmStream::Open(source);
        if (!stream) return std::move(stream).error();
        // Checked before any output is begun; a film in another codec is copied as it is, with
        // this reason.
        if (stream->facts().CodecName() != "cvid")
            return MakeError(ErrorCode::Unsupported, "only Cinepak films are written as movies");
        Result<FilmIndex> film = IndexFilm(*source);
        if (!film) return std::move(film).error();
        Result<Sound> sound = ReadStreamSound(*source);
        // Sound that cannot be read, or is empty, gives a silent film and not an error. The
        // pointer looks into `sound`, which has to live until both films are written.
        const Sound* heard = sound && !sound->samples.empty() ? &*sound : nullptr;
        const std::string movie = row.place + ".mkv";
        if (Status ready = Prepare(movie); !ready) return ready;
        if (Status written = options_.media->WriteFilm(Target(movie), *source, *film, heard); !written) return written;
        row.outputs.push_back(movie);
        if (!options_.web) return {};
        const std::string web = row.place + ".webm";
        Status written = options_.media->WriteWebFilm(Target(web), source, heard, [this] { return Cancelled(); });
        // The film is kept whole in its Matroska file: a version for browsers that cannot be
        // made here (no libswscale, no VP9 encoder) is left out.
        if (!written) return IsWriteError(written.error()) ? written : Status{};
        row.outputs.push_back(web);
        return {};
    }

    // The members, each a row of its own, after the archive's.
    Status WriteMembers(const std::shared_ptr<ByteSource>& source, const BigListing& listing, int depth,
                        std::vector<ExportedFile>& rows) {
        // The archive's copy takes the place itself, so its members need a folder under another
        // name.
        const std::string folder = rows.front().place + ".files";
        for (int32_t i = 0; i < listing.Count(); ++i) {
            const BigEntry entry = listing.Entry(i);
            const std::string name = source->Name() + "/" + listing.Name(i);
            // The member reads through the archive's source, so members of an archive held in
            // memory cause no further reads of the image.
            auto member = std::make_shared<RangeSource>(source, entry.offset, entry.size, name);
            Result<std::vector<ExportedFile>> done = Export(member, folder + "/" + SafeEntryName(listing.Name(i)), false, depth + 1);
            // One member that fails in this way fails the whole archive. A member whose reader
            // merely refuses it does not come here, as Export copies it and returns its row.
            if (!done) return std::move(done).error();
            // Adding rows may move the vector's memory, and with it the row Export refers to as
            // `row`. That is why Export calls this last and does not use `row` afterwards.
            for (ExportedFile& row : *done) rows.push_back(std::move(row));
        }
        return {};
    }


    // The rows of one file: its own, and those of its members.
    Result<std::vector<ExportedFile>> Export(std::shared_ptr<ByteSource> original, const std::string& place, bool track,
                                             int depth) {
        std::vector<ExportedFile> rows(1);
        ExportedFile& row = rows.front();
        row.place = place;
        row.size = original->Size();
        // Hashing comes first, so each row that is returned has its digests, whatever the file
        // turns out to be. The size is taken above because the source is moved away here.
        Result<std::shared_ptr<ByteSource>> held = Hold(std::move(original), row);
        if (!held) return std::move(held).error();
        const std::shared_ptr<ByteSource> source = std::move(*held);
        Status exported;
        std::optional<BigListing> listing;
        if (track) {
            row.kind = ExportKind::Track;
            // The description is a mere addition for a track: if none can be had, the sound is
            // still written.
            if (Result<FileDescription> described = DescribeFile(source)) row.description = described->Text();
            exported = WriteSoundOf(*source, place + ".flac", row, true);
        } else if (Result<FileDescription> described = DescribeFile(source); described) {
            row.description = described->Text();
            switch (described->kind) {
                case LoadedKind::Cel:
                case LoadedKind::Imag:
                case LoadedKind::Banner:
                    row.kind = ExportKind::Picture;
                    exported = WritePicture(source, row);
                    break;
                case LoadedKind::Anim:
                case LoadedKind::Sanm:
                case LoadedKind::Slides:
                    row.kind = ExportKind::Animation;
                    exported = WriteAnimations(source, row);
                    break;
                case LoadedKind::Stream:
                    row.kind = ExportKind::Film;
                    exported = WriteFilmOf(source, row);
                    break;
                case LoadedKind::Sound:
                    row.kind = ExportKind::Sound;
                    exported = WriteSoundOf(*source, place + ".flac", row, true);
                    break;
            }
        } else if (described.error().code != ErrorCode::NotThisKind) {
            // NotThisKind lets the file be tried as an archive next. Any other error means a known
            // kind that could not be read, which is handled below as a refusal.
            exported = std::move(described).error();
        } else if (Result<BigListing> big = BigListing::Open(*source); big && big->CheckNoOverlap() && depth < kMaxArchiveDepth) {
            // Reached at depths 0 to 3. An archive at depth 4, or one whose members overlap, falls
            // to Other and is copied unopened; overlapping members could add up to far more than
            // the archive's own size.
            row.kind = ExportKind::Archive;
            row.description = "BIG archive, " + std::to_string(big->Count() - 1) + (big->Count() == 2 ? " member" : " members");
            // Moved out because `big` ends with this branch, while the members are written after
            // the archive's own copy.
            listing = std::move(*big);
        } else {
            row.kind = ExportKind::Other;
        }
        if (!exported) {
            // The cancel is asked for separately, as a writer that was cut short may report it
            // under another code.
            if (IsWriteError(exported.error()) || Cancelled()) return std::move(exported).error().InFile(source->Name());
            // A file a reader refuses is kept as it is, with the reader's reason.
            for (const std::string& output : row.outputs) {
                // Outputs finished before the failure, such as the first of two animations, are
                // taken away so that the copy alone stands for the file.
                std::error_code ec;
                fs::remove(Target(output), ec);
            }
            row.outputs.clear();
            row.kind = ExportKind::Refused;
            row.copiedWhy = exported.error().cause;
        }
        // Files that were converted are not copied as well. An archive is both copied and
        // unpacked.
        const bool copy = row.kind == ExportKind::Other || row.kind == ExportKind::Refused || row.kind == ExportKind::Archive;
        if (copy)
            if (Status copied = Copy(*source, place, row); !copied) return std::move(copied).error();
        if (listing)
            if (Status members = WriteMembers(source, *listing, depth, rows); !members) return std::move(members).error();
        return rows;
    }

    const ExportPlan& plan_;
    const ExportOptions& options_;
    InputIdentities inputs_;
    // Keyed by place; ResumedRows depends on the sorted order to find an archive's members.
    std::map<std::string, ExportedFile> previous_;
    std::vector<std::optional<Result<std::vector<ExportedFile>>>> results_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopped_{false};
    // Guards progress_ and madeFolders_. The results need no lock, and the counter and the stop
    // flag are atomic.
    std::mutex mutex_;
    ExportProgress progress_;
    std::set<std::string> madeFolders_;
};

}  // namespace

ExportReport RunExport(const ExportPlan& plan, const ExportOptions& options) {
    ExportReport report;
    // Without the output folder there is nowhere to put a manifest either, so the run ends here.
    if (Status made = MakeOwnFolder(options.folder); !made) {
        report.errors.push_back(std::move(made).error());
        report.stopped = true;
        return report;
    }
    ExportJob job(plan, options);
    // The old manifest has to be read before the run, because the new one is written over it at
    // the end.
    if (options.resume) job.Resume(ReadManifestCsv((fs::path(options.folder) / "manifest.csv").string()));
    report = job.Run();
    // The tracks are read once the files are done, so that no worker shares the image's
    // sectors with them.
    std::vector<ExportSourceFacts> sources = plan.sources;
    for (const ExportDisc& disc : plan.discs) {
        // A cancel or a stop skips the remaining discs, but the manifests and pages below are
        // still written.
        if (report.cancelled || report.stopped) break;
        Result<std::vector<ExportTrackDigest>> tracks = DigestDiscTracks(disc, options.cancel);
        // disc.source is the index noted in PlanImage. The digests go into a copy of the facts, as
        // the plan is const.
        if (tracks) sources[disc.source].tracks = std::move(*tracks);
        else if (options.cancel && options.cancel->load()) report.cancelled = true;
        else report.errors.push_back(std::move(tracks).error());
    }
    const std::string json = ManifestJson(sources, report.files);
    // Lists the files finished so far even when the run was cut short, which is what lets a later
    // run with resume go on from there.
    const std::string csv = ManifestCsv(sources, report.files);
    // Notes an error and goes on, so that a failed JSON manifest does not keep the CSV one or the
    // pages from being written.
    const auto record = [&](Status written) {
        if (!written) report.errors.push_back(std::move(written).error());
    };
    record(WriteWholeFile((fs::path(options.folder) / "manifest.json").string(), json.data(), json.size(), Naming::FromInput));
    record(WriteWholeFile((fs::path(options.folder) / "manifest.csv").string(), csv.data(), csv.size(), Naming::FromInput));
    record(WriteExportPages(options.folder, sources, report.files));
    return report;
}

}  // namespace tarnwick
