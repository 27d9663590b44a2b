// A disc made like an image: the image's sectors stay where they are; a replaced file goes
// back into its own blocks when it fits them, else after the last block in use, as do added
// files and folders that outgrow theirs. Folders that changed are written anew in every
// avatar; the label and the ROM tags change only where they point at what moved.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/file.h"
#include "disc/disc_build.h"
#include "disc/entry_name.h"
#include "disc/operafs_write.h"

namespace tarnwick {

namespace {

// Copies of the disc label stand this many blocks apart on a large disc.
constexpr uint32_t kLabelAvatarDelta = 32786;
// Files are compared 64 KiB at a time, so two buffers of that size do for a file of any length.
constexpr std::size_t kCompareBlock = 1 << 16;

// One folder as the new disc is to have it. Its record also stands as an entry in its parent's
// list, so a change of blocks must be written in both places, as WriteFolders does.
struct FolderState {
    OperaEntry record;
    std::vector<std::string> path;  // stored names from the root
    std::vector<OperaEntry> entries;
    bool changed = false;
};

using FolderKey = std::vector<std::string>;

// Names are lowered in ASCII so that a path finds its folder in any case: {"System", "Tasks"} and
// {"system", "TASKS"} give one key. The spelling to be written is kept in FolderState::path and in
// the records.
FolderKey KeyOf(const std::vector<std::string>& names) {
    FolderKey key;
    for (const std::string& name : names) {
        std::string lower = name;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        key.push_back(std::move(lower));
    }
    return key;
}

// Rounds up, and gives even an empty file a block: 0 and 2048 bytes take 1, 2049 take 2.
uint32_t BlocksFor(int64_t bytes) {
    return std::max<uint32_t>(1, static_cast<uint32_t>((bytes + kOperaBlockBytes - 1) / kOperaBlockBytes));
}

// The first 2048-byte block after the blocks an entry's copies take.
uint64_t EndOf(const OperaEntry& entry) {
    // Avatars count in the entry's own block size, so the end is worked out in bytes and rounded
    // up. An entry of 3 blocks of 512 bytes at avatar 10 ends at byte 6656, and the first whole
    // block after it is 4. The furthest copy decides.
    uint64_t end = 0;
    for (uint32_t avatar : entry.avatars)
        end = std::max(end, ((uint64_t{avatar} + entry.blockCount) * entry.blockSize + kOperaBlockBytes - 1) / kOperaBlockBytes);
    return end;
}

// The pointer goes into the vector, so it holds only until an entry is added or erased.
OperaEntry* EntryNamed(std::vector<OperaEntry>& entries, const std::string& name) {
    for (OperaEntry& entry : entries)
        if (SameEntryName(entry.name, name)) return &entry;
    return nullptr;
}

// Whether the image's file holds the bytes of `source`.
Result<bool> SameBytes(ByteSource& image, const std::string& source, int64_t size) {
    // A different size settles it without opening the source.
    if (image.Size() != size) return false;
    File file = File::OpenRead(source);
    if (!file.IsOpen()) return OpenReadError(errno).InFile(source);
    std::vector<uint8_t> a(kCompareBlock), b(kCompareBlock);
    for (int64_t at = 0; at < size; at += kCompareBlock) {
        const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(kCompareBlock, size - at));
        Result<std::size_t> got = image.ReadAt(at, a.data(), n);
        if (!got) return std::move(got).error();
        // A source that reads short counts as different, while a failed read of the image is an
        // error.
        if (file.ReadAt(at, b.data(), n) != static_cast<int64_t>(n)) return false;
        if (*got != n || std::memcmp(a.data(), b.data(), n) != 0) return false;
    }
    return true;
}

std::string TrackName(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "Track %02d", number);
    return name;
}

// Gathers the changes in memory and works out which sectors come from where; nothing is written
// here. Read must come first, then the Remove and Put calls, then WriteFolders, and Finish last.
// Blocks are handed out by moving `next_` forward and are not given back, so a removed file's
// blocks stay unused.
class LikePlanner {
public:
    LikePlanner(DiscImage& image, SectorSource& sectors, LikeReport& report)
        : image_(image), sectors_(sectors), report_(report) {}

    Status Read();
    Status Put(const PackFile& file);
    Status Remove(const std::vector<std::string>& path);
    Status WriteFolders();
    Result<DiscPlan> Finish(const LikeChanges& changes, std::shared_ptr<SectorSource> sectors);

private:
    Result<FolderState*> Folder(const std::vector<std::string>& path, bool make);
    Result<std::vector<uint8_t>> ImageBlock(uint32_t block);
    void PlaceFile(const OperaEntry& entry, const PackFile& file);

    DiscImage& image_;
    SectorSource& sectors_;
    LikeReport& report_;
    // A std::map, because Folder returns pointers to its values and adding further folders must
    // not move them.
    std::map<FolderKey, FolderState> folders_;
    SectorMap map_;
    uint32_t imageSectors_ = 0;
    uint64_t next_ = kRomTagBlock + 1;  // the first free block
    // One above the highest identifier met in the image, so that a new entry does not repeat one.
    uint32_t nextId_ = 1;
    // Working copy of the ROM tag block. Put alters it, and Finish places it only when a tag did
    // change.
    std::vector<uint8_t> tags_;
    bool tagsChanged_ = false;
    // Set when the root folder moves, since the label holds the root's record.
    bool labelChanged_ = false;
};

Result<std::vector<uint8_t>> LikePlanner::ImageBlock(uint32_t block) {
    std::vector<uint8_t> bytes(kOperaBlockBytes);
    if (Status read = sectors_.ReadDataSectors(block, 1, bytes.data()); !read)
        return std::move(read).error().InFile(image_.Name());
    return bytes;
}

// Loads every folder into `folders_` and finds the first free block, the next identifier and the
// ROM tags, which the later steps rely on.
Status LikePlanner::Read() {
    for (const DiscTrack& track : sectors_.Tracks())
        if (track.kind == TrackKind::Data) {
            imageSectors_ = track.sectorCount;
            break;
        }
    const OperaLabel& label = image_.Label();
    // The root has no entry of its own in any folder, so it is entered by hand from the label,
    // under the empty key.
    folders_[{}] = {label.root, {}, {}, false};
    next_ = std::max(next_, EndOf(label.root));
    nextId_ = label.root.id + 1;
    std::vector<std::string> warnings;
    const auto visit = [&](const std::vector<std::string>& trail, const DiscEntry& entry) -> Status {
        // An entry that stands for an audio track belongs to no folder record and takes no blocks
        // among the data.
        if (entry.audioTrack != 0) return {};
        folders_[KeyOf(trail)].entries.push_back(entry.record);
        next_ = std::max(next_, EndOf(entry.record));
        nextId_ = std::max(nextId_, entry.record.id + 1);
        if (entry.IsFolder()) {
            std::vector<std::string> path = trail;
            path.push_back(entry.record.name);
            // Starts the folder with an empty list, so a folder has to be visited before the
            // entries inside it.
            folders_[KeyOf(path)] = {entry.record, path, {}, false};
        }
        return {};
    };
    if (Status walked = image_.Walk("", visit, warnings); !walked) return walked;
    // Copies of the label further on are in use too, though no entry points at them.
    for (uint64_t block = kLabelAvatarDelta; block < imageSectors_; block += kLabelAvatarDelta) {
        Result<std::vector<uint8_t>> bytes = ImageBlock(static_cast<uint32_t>(block));
        // Keeps the copy's block and the one after it out of use: a copy at 32786 puts the first
        // free block at 32788 or later. A block that cannot be read or is no label is passed over.
        if (bytes && ParseOperaLabel(bytes->data(), bytes->size())) next_ = std::max(next_, block + 2);
    }
    Result<std::vector<uint8_t>> tags = ImageBlock(kRomTagBlock);
    if (!tags) return std::move(tags).error();
    tags_ = std::move(*tags);
    // The whole image is laid down before any other run, since the runs for replaced files and
    // changed folders fall inside this same range.
    map_.Place({PlannedRun::From::Image, 0, imageSectors_, nullptr, {}, 0});
    return {};
}

// Goes down from the root one name at a time, so each parent is in the map before it is looked up.
// An empty path gives the root. With `make`, missing folders are created on the way; without it,
// the first one missing is an error.
Result<FolderState*> LikePlanner::Folder(const std::vector<std::string>& path, bool make) {
    for (std::size_t depth = 1; depth <= path.size(); ++depth) {
        const std::vector<std::string> upTo(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(depth));
        if (folders_.count(KeyOf(upTo))) continue;
        FolderState& parent = folders_.at(KeyOf({upTo.begin(), upTo.end() - 1}));
        // Every folder of the image has a key in the map, so a name found here without one must be
        // a file.
        if (EntryNamed(parent.entries, upTo.back()))
            return MakeError(ErrorCode::Usage, "/" + JoinImagePath(upTo) + " is a file in the image").InFile(image_.Name());
        if (!make) return MakeError(ErrorCode::Usage, "no /" + JoinImagePath(upTo) + " in the image").InFile(image_.Name());
        OperaEntry record;
        record.name = upTo.back();
        record.flags = kOperaFolder | kOperaReadOnly | kOperaForFileSystem;
        record.type = {'*', 'd', 'i', 'r'};
        record.id = nextId_++;
        record.blockSize = kOperaBlockBytes;
        // The parent gets the record while it still has no blocks; WriteFolders overwrites this
        // copy once they are known.
        parent.entries.push_back(record);
        parent.changed = true;
        // No blocks yet: WriteFolders gives it its own.
        folders_[KeyOf(upTo)] = {record, upTo, {}, true};
    }
    return &folders_.at(KeyOf(path));
}

// Each copy of the file gets the same content. Avatars are used as 2048-byte block numbers, so the
// entry must have blocks of that size.
void LikePlanner::PlaceFile(const OperaEntry& entry, const PackFile& file) {
    for (uint32_t avatar : entry.avatars)
        map_.Place({PlannedRun::From::File, avatar, entry.blockCount, nullptr, file.source, file.size});
}

// Adds the file or replaces the one with its name. A replaced file keeps its identifier, type,
// flags and number of copies.
Status LikePlanner::Put(const PackFile& file) {
    const std::string shown = "/" + JoinImagePath(file.path);
    // An entry holds its size in 32 bits, so this comes before the size is narrowed below.
    if (file.size > UINT32_MAX)
        return MakeError(ErrorCode::TooLarge, "over 4 GiB, more than the file system's sizes hold").InFile(file.source);
    Result<FolderState*> folder = Folder({file.path.begin(), file.path.end() - 1}, true);
    if (!folder) return std::move(folder).error();
    OperaEntry* entry = EntryNamed((*folder)->entries, file.path.back());
    if (entry && entry->IsFolder())
        return MakeError(ErrorCode::Usage, shown + " is a folder in the image").InFile(file.source);
    if (entry) {
        Result<std::shared_ptr<ByteSource>> old = image_.OpenEntry({*entry, 0}, ShownEntryPath({file.path.begin(), file.path.end() - 1}, file.path.back()));
        if (!old) return std::move(old).error();
        Result<bool> same = SameBytes(**old, file.source, file.size);
        if (!same) return std::move(same).error();
        // Identical content leaves no trace: no new run, no changed folder and no line in the
        // report. It comes before the block size check, so an unchanged file with other blocks is
        // accepted.
        if (*same) return {};
        if (entry->blockSize != kOperaBlockBytes)
            return MakeError(ErrorCode::Unsupported, shown + " has blocks of " + std::to_string(entry->blockSize) +
                                                         " bytes; only files of 2048-byte blocks are replaced")
                .InFile(image_.Name());
        // The old first block has to be saved before the avatars are overwritten, as MoveRomTag is
        // given both the old and the new one.
        const uint32_t from = entry->avatars.front();
        const OperaEntry before = *entry;
        std::string line = "replaced " + shown;
        // Decided by the blocks the entry has, not by its old length. With 3 blocks, 5000 bytes
        // stay in place and the count remains 3; 6145 bytes exceed 6144 and move to 4 new blocks.
        if (uint64_t{entry->blockCount} * kOperaBlockBytes < static_cast<uint64_t>(file.size) || entry->blockCount == 0) {
            entry->blockCount = BlocksFor(file.size);
            // Each copy gets its own range: with two copies of 4 blocks and `next_` at 1000, they
            // go to 1000 and 1004, and `next_` becomes 1008.
            for (uint32_t& avatar : entry->avatars) {
                avatar = static_cast<uint32_t>(next_);
                next_ += entry->blockCount;
            }
            line += " (grown: moved to block " + std::to_string(entry->avatars.front()) + ")";
        }
        entry->byteCount = static_cast<uint32_t>(file.size);
        PlaceFile(*entry, file);
        // A file of the same size leaves its folder's blocks as they are.
        if (entry->byteCount != before.byteCount || entry->blockCount != before.blockCount ||
            entry->avatars != before.avatars)
            (*folder)->changed = true;
        // Called for a file that stayed in place too, since its length may have changed.
        if (MoveRomTag(tags_, from, entry->avatars.front(), entry->byteCount)) tagsChanged_ = true;
        report_.lines.push_back(std::move(line));
        return {};
    }
    OperaEntry added;
    added.name = file.path.back();
    added.flags = kOperaReadOnly;
    added.id = nextId_++;
    added.type = OperaTypeFor(added.name);
    added.blockSize = kOperaBlockBytes;
    added.byteCount = static_cast<uint32_t>(file.size);
    added.blockCount = BlocksFor(file.size);
    // A new file is stored once, at the first free block.
    added.avatars = {static_cast<uint32_t>(next_)};
    next_ += added.blockCount;
    PlaceFile(added, file);
    (*folder)->entries.push_back(std::move(added));
    (*folder)->changed = true;
    report_.lines.push_back("added " + shown);
    return {};
}

Status LikePlanner::Remove(const std::vector<std::string>& path) {
    const std::string shown = "/" + JoinImagePath(path);
    // An empty path is refused before Folder is called, because there would be no last name to
    // strip from it.
    Result<FolderState*> folder = path.empty() ? Result<FolderState*>(MakeError(ErrorCode::Usage, "the root is no file"))
                                               : Folder({path.begin(), path.end() - 1}, false);
    if (!folder) return std::move(folder).error();
    std::vector<OperaEntry>& entries = (*folder)->entries;
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const OperaEntry& e) { return SameEntryName(e.name, path.back()); });
    if (found == entries.end()) return MakeError(ErrorCode::Usage, "no " + shown + " in the image").InFile(image_.Name());
    if (found->IsFolder()) return MakeError(ErrorCode::Usage, shown + " is a folder; files are removed one by one").InFile(image_.Name());
    // Only the entry goes. The folder is encoded again without it, and the image's sectors are
    // left alone.
    entries.erase(found);
    (*folder)->changed = true;
    report_.lines.push_back("removed " + shown);
    return {};
}

// Deepest first: a folder that moves changes its parent's record.
Status LikePlanner::WriteFolders() {
    std::vector<FolderState*> order;
    for (auto& [key, folder] : folders_) order.push_back(&folder);
    // Folders of equal depth keep the map's order, so the same changes give the same layout.
    std::stable_sort(order.begin(), order.end(),
                     [](const FolderState* a, const FolderState* b) { return a->path.size() > b->path.size(); });
    for (FolderState* folder : order) {
        // Tested as each folder is reached, not beforehand, because a deeper folder that moved may
        // have marked this one in the meantime.
        if (!folder->changed) continue;
        OperaEntry& record = folder->record;
        if (record.blockSize != kOperaBlockBytes)
            return MakeError(ErrorCode::Unsupported, "folder /" + JoinImagePath(folder->path) + " has blocks of " +
                                                         std::to_string(record.blockSize) + " bytes; only 2048 are written")
                .InFile(image_.Name());
        // A folder that still fits stays where it is, so its parent need not change. If /a/b has 1
        // block and needs 2 with `next_` at 500, it moves to 500, `next_` becomes 502, and /a is
        // written anew with the new record; if /a still fits, the change ends there.
        const uint32_t needed = OperaFolderBlocks(folder->entries);
        if (record.avatars.empty() || needed > record.blockCount) {
            // A new folder gets a single copy; the 0 is only there for the loop below to
            // overwrite.
            if (record.avatars.empty()) record.avatars = {0};
            record.blockCount = needed;
            record.byteCount = needed * kOperaBlockBytes;
            for (uint32_t& avatar : record.avatars) {
                avatar = static_cast<uint32_t>(next_);
                next_ += needed;
            }
            // The root has no parent to update, so its move is passed on to the label in Finish.
            if (folder->path.empty()) {
                labelChanged_ = true;
            } else {
                FolderState& parent = folders_.at(KeyOf({folder->path.begin(), folder->path.end() - 1}));
                *EntryNamed(parent.entries, folder->path.back()) = record;
                parent.changed = true;
            }
        }
        // Encoded for all the blocks the folder owns, not only those needed, so one that shrank
        // still covers its old blocks. The copies share one buffer.
        auto blocks = std::make_shared<const std::vector<uint8_t>>(EncodeOperaFolder(folder->entries, record.blockCount));
        for (uint32_t avatar : record.avatars)
            map_.Place({PlannedRun::From::Bytes, avatar, record.blockCount, blocks, {}, 0});
    }
    return {};
}

// Needs WriteFolders to have run, since the root's final record and the final `next_` are read
// here.
Result<DiscPlan> LikePlanner::Finish(const LikeChanges& changes, std::shared_ptr<SectorSource> sectors) {
    DiscPlan plan;
    // The data track does not shrink: with an image of 1000 sectors, a last block in use before
    // 900 still gives 1000, and one before 1200 gives 1200.
    plan.dataSectors = static_cast<uint32_t>(std::max<uint64_t>(imageSectors_, next_));
    OperaLabel label = image_.Label();
    // The label also has to be written when the data outgrows the block count it states, even if
    // the root stayed put.
    if (labelChanged_ || plan.dataSectors > label.blockCount) {
        Result<std::vector<uint8_t>> kept = ImageBlock(0);
        if (!kept) return std::move(kept).error();
        label.root = folders_.at({}).record;
        label.blockCount = std::max(label.blockCount, plan.dataSectors);
        map_.Place({PlannedRun::From::Bytes, 0, 1,
                    std::make_shared<const std::vector<uint8_t>>(EncodeOperaLabel(label, std::move(*kept))), {}, 0});
    }
    if (tagsChanged_)
        map_.Place({PlannedRun::From::Bytes, kRomTagBlock, 1, std::make_shared<const std::vector<uint8_t>>(tags_), {}, 0});
    plan.runs = map_.Runs(plan.dataSectors);
    // Counted in 64 bits, so that adding up 32-bit lengths cannot wrap round and slip under the
    // limit.
    uint64_t frames = plan.dataSectors;
    std::size_t index = 0;
    for (const DiscTrack& track : sectors->Tracks()) {
        if (track.kind != TrackKind::Audio) continue;
        PlannedAudio audio;
        audio.number = track.number;
        // The index counts audio tracks only, so the pregaps are matched by order and not by track
        // number: track 2 after one data track takes the first.
        audio.pregap = AudioPregap(changes.pregaps, index);
        audio.frames = track.sectorCount;
        audio.fromImage = true;
        // A replaced track keeps its number and pregap; its length and source come from the new
        // file.
        for (const PackTrack& replaced : changes.tracks)
            if (replaced.number == track.number) {
                audio.fromImage = false;
                audio.frames = TrackFrames(replaced);
                audio.path = replaced.source;
                audio.offset = replaced.offset;
                report_.lines.push_back("replaced " + TrackName(track.number));
            }
        frames += uint64_t{audio.pregap} + audio.frames;
        plan.audio.push_back(std::move(audio));
        ++index;
    }
    // Collected before any is appended, so that "not in the image" is judged against the image's
    // own tracks alone.
    std::vector<PackTrack> added;
    for (const PackTrack& track : changes.tracks)
        if (std::none_of(plan.audio.begin(), plan.audio.end(), [&](const PlannedAudio& a) { return a.number == track.number; }))
            added.push_back(track);
    // Sorting lets tracks be given in any order. After a last track 3, 5 and 4 are taken as 4 and
    // 5; 5 alone is refused, since 4 is expected, and so is a second 4.
    std::sort(added.begin(), added.end(), [](const PackTrack& a, const PackTrack& b) { return a.number < b.number; });
    for (const PackTrack& track : added) {
        const int expected = plan.audio.empty() ? 2 : plan.audio.back().number + 1;
        if (track.number != expected)
            return MakeError(ErrorCode::Usage, "the image's next audio track would be " + std::to_string(expected))
                .InFile(track.source);
        PlannedAudio audio;
        audio.number = track.number;
        // Only the first audio track of a disc that had none gets a pregap; those that follow
        // another audio track get 0.
        audio.pregap = plan.audio.empty() ? kAudioPregapFrames : 0;
        audio.frames = TrackFrames(track);
        audio.path = track.source;
        audio.offset = track.offset;
        frames += uint64_t{audio.pregap} + audio.frames;
        plan.audio.push_back(std::move(audio));
        report_.lines.push_back("added " + TrackName(track.number));
    }
    if (frames > kCdFrames80Minutes)
        return MakeError(ErrorCode::TooLarge, "the disc would take " + std::to_string(frames) +
                                                  " sectors; an 80-minute CD holds " + std::to_string(kCdFrames80Minutes));
    // A filled "signatures" file in the root was made for the earlier content, so the caller is
    // told once anything has changed. An empty report means nothing did.
    if (!report_.lines.empty())
        for (const OperaEntry& entry : folders_.at({}).entries)
            if (!entry.IsFolder() && SameEntryName(entry.name, "signatures") && entry.byteCount > 0)
                report_.staleSignatures = true;
    // Moved last, as the tracks are read through this pointer above. The plan then shares
    // ownership, so the image's sectors stay readable for as long as the plan is kept.
    plan.image = std::move(sectors);
    plan.imageName = image_.Name();
    return plan;
}

}  // namespace

// Removals come before additions, so a path in both lists loses its old entry and is then added as
// a new file with new blocks, not replaced in place. The first error ends the planning, though
// `report` may already hold lines by then.
Result<DiscPlan> PlanLikeDisc(DiscImage& image, std::shared_ptr<SectorSource> sectors, const LikeChanges& changes,
                              LikeReport& report) {
    LikePlanner planner(image, *sectors, report);
    if (Status read = planner.Read(); !read) return std::move(read).error();
    for (const std::vector<std::string>& path : changes.removed)
        if (Status removed = planner.Remove(path); !removed) return std::move(removed).error();
    for (const PackFile& file : changes.put)
        if (Status put = planner.Put(file); !put) return std::move(put).error();
    if (Status written = planner.WriteFolders(); !written) return std::move(written).error();
    // The planner holds a plain reference to this object; moving the pointer into Finish hands
    // over ownership without destroying it, so the reference stays good.
    return planner.Finish(changes, std::move(sectors));
}

}  // namespace tarnwick
