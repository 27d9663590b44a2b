/*
 * Finds, lists, opens and walks what an Opera file system image holds, with its audio tracks shown
 * as AIFF files in the root. A path is split into names, ResolveFolder goes down from the root one
 * listing at a time, and FindEntry picks the entry at each level. A Folder carries its names, its
 * depth and the offsets of the folders above it, which lets Descend refuse loops and excess depth
 * before the child is read. Walk adds a WalkState shared by the whole recursion, which bounds the
 * total work on a damaged image.
 */
#include "disc/disc_image.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "disc/disc_sources.h"
#include "disc/entry_name.h"
#include "disc/image_file.h"

namespace tarnwick {

namespace {

// Byte offsets of every copy of a folder. The avatar is widened before multiplying, since block
// 0x200000 of 2048 bytes already starts at 4 GiB, beyond 32 bits.
std::vector<uint64_t> AvatarOffsets(const OperaEntry& folder) {
    std::vector<uint64_t> offsets;
    for (uint32_t avatar : folder.avatars) offsets.push_back(uint64_t{avatar} * folder.blockSize);
    return offsets;
}

// "/" and the path, for messages.
std::string Shown(std::vector<std::string> names, const std::string& last = {}) {
    if (!last.empty()) names.push_back(last);
    if (names.empty()) return "/";
    const std::string name = names.back();
    names.pop_back();
    return "/" + ShownEntryPath(names, name);
}

std::vector<std::string> With(std::vector<std::string> names, const std::string& last) {
    names.push_back(last);
    return names;
}

// The entry `wanted` names: the first stored under exactly those bytes, else the first
// under them without case, else for NAME~N the Nth stored exactly as NAME, as ShownNames
// tells twins apart. With `folder`, only a folder.
const DiscEntry* FindEntry(const std::vector<DiscEntry>& entries, const std::string& wanted, bool folder = false) {
    // An exact match anywhere in the folder beats an earlier one that differs in case, so two
    // names differing only in case can both be reached.
    for (const DiscEntry& entry : entries)
        if (entry.record.name == wanted && (!folder || entry.IsFolder())) return &entry;
    for (const DiscEntry& entry : entries)
        if (SameEntryName(entry.record.name, wanted) && (!folder || entry.IsFolder())) return &entry;
    const std::size_t tilde = wanted.rfind('~');
    // The suffix is the tilde and one to five digits, which keeps twin within an int. Names that
    // really contain a tilde were already tried whole above.
    if (tilde == std::string::npos || tilde + 1 == wanted.size() || wanted.size() - tilde > 6) return nullptr;
    int twin = 0;
    for (std::size_t i = tilde + 1; i < wanted.size(); ++i) {
        if (wanted[i] < '0' || wanted[i] > '9') return nullptr;
        twin = twin * 10 + (wanted[i] - '0');
    }
    const std::string_view base(wanted.data(), tilde);
    // Counts down on exact matches only. For README~2 the first README brings twin to 1 and the
    // second to 0, which is the answer. When a folder is wanted and that twin is a file, the
    // result is null and no later twin is tried.
    for (const DiscEntry& entry : entries)
        if (entry.record.name == base && --twin == 0) return !folder || entry.IsFolder() ? &entry : nullptr;
    return nullptr;
}

std::string TrackName(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "Track %02d", number);
    return name;
}

}  // namespace

// One instance serves a whole walk by reference, so its totals cover every folder visited, not one
// branch. Warnings go straight into the caller's list.
struct DiscImage::WalkState {
    std::vector<std::string>& warnings;
    std::set<uint64_t> folders;  // first blocks of every folder walked
    std::size_t entries = 0;
    uint64_t folderBytes = 0;  // read to list the folders walked
};

// Empty parts are dropped: /A//B/ gives A and B, and both an empty path and / give no names, which
// means the root. Each part is parsed after the split, so a slash that parsing yields stays inside
// its name.
Result<std::vector<std::string>> SplitImagePath(const std::string& path) {
    std::vector<std::string> parts;
    // With no slash left, slash is the path's length and i ends one past it, which stops the loop.
    for (std::size_t i = 0; i <= path.size();) {
        const std::size_t slash = std::min(path.find('/', i), path.size());
        const std::string part = path.substr(i, slash - i);
        if (part == "." || part == "..")
            return MakeError(ErrorCode::Usage, "a path inside an image goes down only, without . or ..");
        if (!part.empty()) parts.push_back(ParsedEntryName(part));
        i = slash + 1;
    }
    return parts;
}

// Gives the names in the order of the entries: three entries stored as README show as README,
// README~2 and README~3. FindEntry counts twins in the same order and by the same exact bytes, so
// the two must change together.
std::vector<std::string> ShownNames(const std::vector<DiscEntry>& entries) {
    std::vector<std::string> shown;
    // The keys view the names held in entries, which stay put for the whole call.
    std::map<std::string_view, int> seen;
    for (const DiscEntry& entry : entries) {
        const int twin = ++seen[entry.record.name];
        shown.push_back(ShownEntryName(entry.record.name) + (twin > 1 ? "~" + std::to_string(twin) : ""));
    }
    return shown;
}

// Joins the names as they are, without escaping and without a leading slash; no names at all give
// an empty string.
std::string JoinImagePath(const std::vector<std::string>& names, const std::string& last) {
    std::string path;
    for (const std::string& name : names) path += (path.empty() ? "" : "/") + name;
    if (!last.empty()) path += (path.empty() ? "" : "/") + last;
    return path;
}

DiscImage::DiscImage(std::shared_ptr<DiscReader> reader, OperaLabel label, std::vector<std::string> files)
    : reader_(std::move(reader)), label_(std::move(label)), files_(std::move(files)) {}

Result<std::shared_ptr<DiscImage>> DiscImage::Open(const std::string& path) {
    Result<OpenedImage> opened = OpenDiscImage(path);
    if (!opened) return std::move(opened).error();
    return FromSectors(std::move(opened->sectors), path, std::move(opened->files));
}

// The label is read before the object is made, so every DiscImage made here has a root folder to
// start from.
Result<std::shared_ptr<DiscImage>> DiscImage::FromSectors(std::shared_ptr<SectorSource> sectors, std::string name,
                                                          std::vector<std::string> files) {
    auto reader = std::make_shared<DiscReader>(std::move(sectors), std::move(name));
    Result<OperaLabel> label = ReadOperaLabel(*reader);
    if (!label) return std::move(label).error();
    return std::shared_ptr<DiscImage>(new DiscImage(std::move(reader), std::move(*label), std::move(files)));
}

// The root's own offsets count as ancestors, so a child pointing back at the root is refused.
DiscImage::Folder DiscImage::Root() const { return {label_.root, {}, AvatarOffsets(label_.root), 0}; }

// Checks and builds the child's Folder from its record alone; the child's blocks are not read
// here.
Result<DiscImage::Folder> DiscImage::Descend(const Folder& parent, const OperaEntry& child) const {
    std::vector<std::string> names = With(parent.names, child.name);
    const auto refuse = [&](const std::string& why) {
        return MakeError(ErrorCode::BadData, "folder " + Shown(names) + ": " + why).InFile(Name());
    };
    if (parent.depth + 1 > kMaxFolderDepth)
        return refuse("nested over " + std::to_string(kMaxFolderDepth) + " folders deep");
    const std::vector<uint64_t> offsets = AvatarOffsets(child);
    // Every copy of the child is compared with every copy of each folder above, since a loop
    // through any one of them would lead back up. This stops a loop on its first turn, before the
    // depth limit would.
    for (uint64_t offset : offsets)
        if (std::find(parent.ancestors.begin(), parent.ancestors.end(), offset) != parent.ancestors.end())
            return refuse("an avatar points at the folder itself or a folder above it");
    // The names are moved out here, and refuse reads them by reference, so it must not be called
    // from this point on.
    Folder folder{child, std::move(names), parent.ancestors, parent.depth + 1};
    folder.ancestors.insert(folder.ancestors.end(), offsets.begin(), offsets.end());
    return folder;
}

// Adds to bytesRead rather than setting it, so a walk can pass one running total.
Result<DiscListing> DiscImage::ListFolder(const Folder& folder, uint64_t* bytesRead) {
    Result<OperaFolder> read = ReadOperaFolder(*reader_, folder.record, Shown(folder.names));
    if (!read) return std::move(read).error();
    if (bytesRead) *bytesRead += read->bytesRead;
    DiscListing listing;
    listing.warnings = std::move(read->warnings);
    for (OperaEntry& record : read->entries) listing.entries.push_back({std::move(record), 0});
    // Audio tracks belong to no folder on the disc, so they are listed in the root alone. They
    // follow the stored entries, so a stored file with the very same name is found first.
    if (folder.depth > 0) return listing;
    for (const DiscTrack& track : Tracks()) {
        if (track.kind != TrackKind::Audio) continue;
        DiscEntry entry;
        entry.audioTrack = track.number;
        entry.record.name = TrackName(track.number);
        entry.record.flags = kOperaReadOnly;
        entry.record.type = {'A', 'I', 'F', 'F'};
        const Result<int64_t> size = TrackAiffSize(track);
        // A track whose size cannot be given costs a warning and its own entry, not the whole
        // listing.
        if (!size) {
            listing.warnings.push_back(size.error().Message() + "; it is not shown");
            continue;
        }
        entry.record.byteCount = static_cast<uint32_t>(*size);
        listing.entries.push_back(std::move(entry));
    }
    return listing;
}

// Collects the warnings of the folders passed through, but not of the one returned, which is not
// listed here. No names give the root.
Result<DiscImage::Folder> DiscImage::ResolveFolder(const std::vector<std::string>& names,
                                                   std::vector<std::string>& warnings) {
    Folder folder = Root();
    for (const std::string& part : names) {
        Result<DiscListing> listing = ListFolder(folder);
        if (!listing) return std::move(listing).error();
        warnings.insert(warnings.end(), listing->warnings.begin(), listing->warnings.end());
        // A folder is looked for first, so a file of the same name does not block the way. The
        // second search only serves the error: it tells a name that is missing from one that is
        // not a folder.
        const DiscEntry* found = FindEntry(listing->entries, part, true);
        if (!found) found = FindEntry(listing->entries, part);
        const std::string wanted = Shown(folder.names, part);
        if (!found) return MakeError(ErrorCode::CannotOpen, "no " + wanted + " in the image").InFile(Name());
        if (!found->IsFolder()) return MakeError(ErrorCode::Usage, wanted + " is not a folder").InFile(Name());
        Result<Folder> next = Descend(folder, found->record);
        if (!next) return std::move(next).error();
        folder = std::move(*next);
    }
    return folder;
}

Result<DiscListing> DiscImage::List(const std::string& folder) {
    Result<std::vector<std::string>> parts = SplitImagePath(folder);
    if (!parts) return std::move(parts).error().InFile(Name());
    return List(*parts);
}

Result<DiscListing> DiscImage::List(const std::vector<std::string>& folder) {
    std::vector<std::string> warnings;
    Result<Folder> resolved = ResolveFolder(folder, warnings);
    if (!resolved) return std::move(resolved).error();
    Result<DiscListing> listing = ListFolder(*resolved);
    if (!listing) return std::move(listing).error();
    // Warnings come out in the order of the path, from the root down to the folder listed.
    listing->warnings.insert(listing->warnings.begin(), warnings.begin(), warnings.end());
    return listing;
}

Result<DiscEntry> DiscImage::Find(const std::string& path, std::vector<std::string>* warnings) {
    Result<std::vector<std::string>> parts = SplitImagePath(path);
    if (!parts) return std::move(parts).error().InFile(Name());
    return Find(*parts, warnings);
}

// Works by listing the parent folder, and returns a copy since the listing ends with the call. The
// root has no parent, so its entry comes from the label and warnings is left untouched.
Result<DiscEntry> DiscImage::Find(std::vector<std::string> names, std::vector<std::string>* warnings) {
    if (names.empty()) return DiscEntry{label_.root, 0};
    const std::string last = names.back();
    names.pop_back();
    Result<DiscListing> listing = List(names);
    if (!listing) return std::move(listing).error();
    // Replaces what the caller's list held, unlike ResolveFolder, which appends.
    if (warnings) *warnings = std::move(listing->warnings);
    const DiscEntry* match = FindEntry(listing->entries, last);
    if (!match) return MakeError(ErrorCode::CannotOpen, "no " + Shown(names, last) + " in the image").InFile(Name());
    return *match;
}

Result<std::shared_ptr<ByteSource>> DiscImage::OpenFile(const std::string& path) {
    Result<DiscEntry> entry = Find(path);
    if (!entry) return std::move(entry).error();
    return OpenEntry(*entry, path);
}

// The path only names the source and its errors; what is opened depends on the entry alone.
Result<std::shared_ptr<ByteSource>> DiscImage::OpenEntry(const DiscEntry& entry, const std::string& path) {
    const std::string inner = path.starts_with('/') ? path : "/" + path;
    std::string name = Name() + ":" + inner;
    // Named as the folders' errors are: the image as the file, the path shown in the cause,
    // its names escaped already (a stored '/' as \057).
    const auto refuse = [&](Error error) {
        error.cause = inner + ": " + error.cause;
        return std::move(error).InFile(Name());
    };
    // Tested before anything else, because the record of an audio track was made up by ListFolder
    // and has no place in the file system.
    if (entry.audioTrack != 0) {
        for (const DiscTrack& track : Tracks())
            if (track.number == entry.audioTrack) return MakeTrackAiffSource(reader_, track, std::move(name));
        return refuse(MakeError(ErrorCode::Usage, "the image has no track " + std::to_string(entry.audioTrack)));
    }
    if (entry.IsFolder()) return refuse(MakeError(ErrorCode::Usage, "is a folder"));
    // The place is checked against the size of the data before a source is made, so a bad record
    // fails at opening.
    Result<int64_t> offset = OperaFileOffset(entry.record, reader_->DataBytes());
    if (!offset) return refuse(std::move(offset).error());
    return MakeDiscFileSource(reader_, *offset, entry.record.byteCount, std::move(name));
}

// Only a hint: a folder that cannot be listed, names not found and files with a bad place are
// passed over silently, left for the actual opening to report. Audio tracks are skipped because
// the ranges are offsets into the data.
void DiscImage::ReadAhead(const std::string& folder, const std::vector<std::string>& names) {
    const Result<DiscListing> listing = List(folder);
    if (!listing) return;
    std::vector<std::pair<int64_t, int64_t>> ranges;
    for (const std::string& name : names)
        if (const DiscEntry* entry = FindEntry(listing->entries, ParsedEntryName(name));
            entry && entry->audioTrack == 0 && !entry->IsFolder())
            if (const Result<int64_t> offset = OperaFileOffset(entry->record, reader_->DataBytes()))
                ranges.emplace_back(*offset, entry->record.byteCount);
    reader_->ReadAheadData(ranges);
}

// Visits each entry before what lies inside it. The trail holds the names from the walk's starting
// folder, not from the root, and is empty for the entries of that first folder.
Status DiscImage::WalkFolder(const Folder& folder, std::vector<std::string>& trail, const Visit& visit,
                             WalkState& state) {
    // Descend sees loops only along one branch; this also catches two folders in separate branches
    // that start at the same block, which would list the same tree twice. Only the first avatar is
    // compared, so the record must have one.
    if (!state.folders.insert(AvatarOffsets(folder.record).front()).second)
        return MakeError(ErrorCode::BadData, "folder " + Shown(folder.names) + " shares its blocks with another folder")
            .InFile(Name());
    Result<DiscListing> listing = ListFolder(folder, &state.folderBytes);
    if (!listing) return std::move(listing).error();
    // Folders may share later copies and still pass the test above, so the bytes read are bounded
    // as well. The allowance grows with the image, and the fixed part leaves room for one large
    // folder in a tiny image.
    const uint64_t mostBytes = kMaxWalkReadsPerImageByte * static_cast<uint64_t>(reader_->DataBytes()) + kMaxFolderBytes;
    if (state.folderBytes > mostBytes)
        return MakeError(ErrorCode::TooLarge, "its folders take over " + std::to_string(mostBytes) +
                                                  " bytes to read, more than twice the image: their copies share blocks")
            .InFile(Name());
    state.warnings.insert(state.warnings.end(), listing->warnings.begin(), listing->warnings.end());
    // Counted before the visits, so a folder that breaks the limit has none of its entries
    // visited.
    state.entries += listing->entries.size();
    if (state.entries > kMaxWalkEntries)
        return MakeError(ErrorCode::TooLarge, "the image holds over " + std::to_string(kMaxWalkEntries) + " entries")
            .InFile(Name());
    for (const DiscEntry& entry : listing->entries) {
        // A failing visit ends the whole walk, and its status goes back to the caller unchanged.
        if (Status visited = visit(trail, entry); !visited) return visited;
        if (!entry.IsFolder()) continue;
        Result<Folder> child = Descend(folder, entry.record);
        if (!child) return std::move(child).error();
        trail.push_back(entry.record.name);
        const Status walked = WalkFolder(*child, trail, visit, state);
        // Taken off before the result is checked, so the trail is back in step on failure too. A
        // visitor that wants to keep the trail must copy it.
        trail.pop_back();
        if (!walked) return walked;
    }
    return {};
}

Status DiscImage::Walk(const std::string& folder, const Visit& visit, std::vector<std::string>& warnings) {
    Result<std::vector<std::string>> parts = SplitImagePath(folder);
    if (!parts) return std::move(parts).error().InFile(Name());
    return Walk(*parts, visit, warnings);
}

// Warnings met on the way to the starting folder come before those of the walk. The start keeps
// its depth from the root, so the nesting limit is the same wherever a walk begins, and audio
// tracks turn up only in a walk from the root.
Status DiscImage::Walk(const std::vector<std::string>& folder, const Visit& visit, std::vector<std::string>& warnings) {
    Result<Folder> start = ResolveFolder(folder, warnings);
    if (!start) return std::move(start).error();
    WalkState state{warnings, {}, 0};
    std::vector<std::string> trail;
    return WalkFolder(*start, trail, visit, state);
}

}  // namespace tarnwick
