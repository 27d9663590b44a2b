// A fresh disc: the label, the ROM tags, every folder, then every file, in the order a walk
// of the tree meets them.

#include <algorithm>
#include <map>

#include "core/file.h"
#include "disc/disc_build.h"
#include "disc/entry_name.h"
#include "disc/operafs_write.h"

namespace tarnwick {

namespace {

constexpr uint32_t kFolderFlags = kOperaFolder | kOperaReadOnly | kOperaForFileSystem;
constexpr std::array<uint8_t, 4> kFolderType = {'*', 'd', 'i', 'r'};
constexpr std::array<uint8_t, 4> kLabelType = {'*', 'l', 'b', 'l'};

// A file or folder of the tree, held by value in its parent. `file` points into the FreshDisc
// given and is null for folders and for the label and ROM tag entries, which is how placing, tag
// collecting and emitting pass those two over.
struct Node {
    OperaEntry record;
    const PackFile* file = nullptr;
    std::vector<Node> children;  // folders only
};

// Rounds up, and gives an empty file one block all the same; a byte more than a full block takes
// two.
uint32_t BlocksFor(int64_t bytes) {
    return std::max<uint32_t>(1, static_cast<uint32_t>((bytes + kOperaBlockBytes - 1) / kOperaBlockBytes));
}

Node* Child(Node& folder, const std::string& name) {
    for (Node& child : folder.children)
        if (SameEntryName(child.record.name, name)) return &child;
    return nullptr;
}

// Finds the folder at `path`, making the ones that are not there. Names match without case, so
// after `Art` a path through `art` lands in `Art`. The pointer goes into a vector of children and
// can be relied on only until a sibling is added or the tree is sorted, so callers use it at once.
Result<Node*> FolderAt(Node& root, const std::vector<std::string>& path) {
    Node* folder = &root;
    for (const std::string& name : path) {
        Node* child = Child(*folder, name);
        if (!child) {
            Node made;
            made.record.name = name;
            made.record.flags = kFolderFlags;
            made.record.type = kFolderType;
            folder->children.push_back(std::move(made));
            child = &folder->children.back();
        } else if (!child->record.IsFolder()) {
            return MakeError(ErrorCode::Usage, JoinImagePath(path) + " is a file and a folder at once");
        }
        folder = child;
    }
    return folder;
}

// Children in byte order of their names, as the console's tools lay out a disc.
void Sort(Node& folder) {
    // Comparison is by unsigned byte, so `Zoo` comes before `art`. This has to run before ids and
    // blocks are given out, as both follow the order of children.
    std::sort(folder.children.begin(), folder.children.end(),
              [](const Node& a, const Node& b) { return a.record.name < b.record.name; });
    for (Node& child : folder.children) Sort(child);
}

// Counters shared by the whole recursion. Ids start at 2 because the root has 1, and blocks start
// after the ROM tag block.
struct Layout {
    uint32_t nextId = 2;
    uint32_t nextBlock = kRomTagBlock + 1;
    std::size_t entries = 0;
};

// Ids and folder blocks in walk order, each folder before what it holds.
Status NumberAndPlaceFolders(Node& folder, Layout& layout, int depth) {
    if (depth > kMaxFolderDepth) return MakeError(ErrorCode::TooLarge, "folders nest over 64 deep");
    layout.entries += folder.children.size();
    if (layout.entries > kMaxWalkEntries)
        return MakeError(ErrorCode::TooLarge, "over " + std::to_string(kMaxWalkEntries) + " files and folders");
    std::vector<OperaEntry> records;
    for (Node& child : folder.children) {
        child.record.blockSize = kOperaBlockBytes;
        // One avatar for every record made here; files get their blocks after the folders.
        child.record.avatars = {0};
        records.push_back(child.record);
    }
    // Emit later encodes the finished records into this many blocks, so a record may still change
    // its values after this point but not the length of its avatar list.
    folder.record.blockCount = OperaFolderBlocks(records);
    folder.record.byteCount = folder.record.blockCount * kOperaBlockBytes;
    folder.record.avatars = {layout.nextBlock};
    layout.nextBlock += folder.record.blockCount;
    for (Node& child : folder.children) {
        // A folder's contents are numbered before its next sibling: a root holding folder A with
        // file x, then file B, gives A 2, x 3 and B 4.
        child.record.id = layout.nextId++;
        if (child.record.IsFolder())
            if (Status placed = NumberAndPlaceFolders(child, layout, depth + 1); !placed) return placed;
    }
    return {};
}

void PlaceFiles(Node& folder, uint32_t& next) {
    for (Node& child : folder.children) {
        if (child.record.IsFolder()) {
            PlaceFiles(child, next);
        } else if (child.file) {
            child.record.avatars = {next};
            next += child.record.blockCount;
        }
    }
}

// Needs PlaceFiles to have run, since a tag records its file's first block. `path` grows and
// shrinks with the walk and is back as it was on return.
void CollectTags(const Node& folder, std::vector<std::string>& path, std::vector<RomTag>& tags) {
    for (const Node& child : folder.children) {
        path.push_back(child.record.name);
        if (child.record.IsFolder()) {
            CollectTags(child, path, tags);
        } else if (child.file) {
            if (const std::optional<uint8_t> type = RomTagTypeOf(path))
                tags.push_back({*type, child.record.avatars[0], child.record.byteCount});
        }
        path.pop_back();
    }
}

// Runs once the records are final, as the encoded folders copy ids, blocks and sizes from them.
// The label and ROM tag entries are listed in the root but get no run here; PlanFreshDisc places
// their blocks itself.
void Emit(const Node& folder, SectorMap& map) {
    std::vector<OperaEntry> records;
    for (const Node& child : folder.children) records.push_back(child.record);
    auto blocks = std::make_shared<const std::vector<uint8_t>>(EncodeOperaFolder(records, folder.record.blockCount));
    map.Place({PlannedRun::From::Bytes, folder.record.avatars[0], folder.record.blockCount, blocks, {}, 0});
    for (const Node& child : folder.children) {
        if (child.record.IsFolder())
            Emit(child, map);
        else if (child.file)
            map.Place({PlannedRun::From::File, child.record.avatars[0], child.record.blockCount, nullptr,
                       child.file->source, child.file->size});
    }
}

// A file of the disc's own structures, as unpack wrote it: `bytes` of it, the entry's
// record pointing at `block`.
Node StructureNode(const PackFile& file, std::array<uint8_t, 4> type, uint32_t flags) {
    // `file` stays null. The block number is left at the 0 that NumberAndPlaceFolders sets, right
    // for the label; the ROM tag entry has its own put in later.
    Node node;
    node.record.name = file.path.back();
    node.record.flags = flags;
    node.record.type = type;
    node.record.byteCount = static_cast<uint32_t>(file.size);
    node.record.blockCount = 1;
    return node;
}

Result<std::vector<uint8_t>> ReadSmallFile(const PackFile& file, std::size_t limit) {
    std::vector<uint8_t> bytes(std::min<std::size_t>(static_cast<std::size_t>(file.size), limit));
    File opened = File::OpenRead(file.source);
    if (!opened.IsOpen() || opened.ReadAt(0, bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size()))
        return MakeError(ErrorCode::CannotOpen, "it cannot be read").InFile(file.source);
    return bytes;
}

}  // namespace

uint32_t TrackFrames(const PackTrack& track) {
    // A last part of a frame counts as a whole one: 2,353 bytes take 2 frames.
    return static_cast<uint32_t>((track.bytes + kRawSectorBytes - 1) / kRawSectorBytes);
}

// Builds the tree, fixes its order, then places folders, files and audio, and only then encodes
// anything, since folders, tags and label all hold block numbers. Apart from a kept label and kept
// ROM tags no file is read here; the plan carries paths for the writer.
Result<DiscPlan> PlanFreshDisc(const FreshDisc& disc) {
    Node root;
    root.record.flags = kFolderFlags;
    root.record.id = 1;
    root.record.blockSize = kOperaBlockBytes;
    for (const std::vector<std::string>& folder : disc.folders)
        if (Result<Node*> made = FolderAt(root, folder); !made) return std::move(made).error();
    for (const PackFile& file : disc.files) {
        if (file.size > UINT32_MAX)
            return MakeError(ErrorCode::TooLarge, "over 4 GiB, more than the file system's sizes hold").InFile(file.source);
        std::vector<std::string> parent(file.path.begin(), file.path.end() - 1);
        Result<Node*> folder = FolderAt(root, parent);
        if (!folder) return std::move(folder).error();
        if (Child(**folder, file.path.back()))
            return MakeError(ErrorCode::Usage, "two entries are named " + JoinImagePath(file.path) + " without case")
                .InFile(file.source);
        Node node;
        node.file = &file;
        node.record.name = file.path.back();
        node.record.flags = kOperaReadOnly;
        node.record.type = OperaTypeFor(node.record.name);
        node.record.byteCount = static_cast<uint32_t>(file.size);
        node.record.blockCount = BlocksFor(file.size);
        (*folder)->children.push_back(std::move(node));
    }
    Sort(root);
    OperaLabel label;
    label.identifier = disc.identifier;
    label.blockSize = kOperaBlockBytes;
    std::vector<uint8_t> keptLabel, keptTags;
    if (disc.label) {
        Result<std::vector<uint8_t>> read = ReadSmallFile(*disc.label, kOperaLabelBytes);
        if (!read) return std::move(read).error();
        keptLabel = std::move(*read);
        root.children.insert(root.children.begin(),
                             StructureNode(*disc.label, kLabelType, kOperaReadOnly | kOperaForFileSystem));
    }
    if (disc.romTags) {
        Result<std::vector<uint8_t>> read = ReadSmallFile(*disc.romTags, kOperaBlockBytes);
        if (!read) return std::move(read).error();
        keptTags = std::move(*read);
        Node node = StructureNode(*disc.romTags, {}, kOperaReadOnly);
        // The tree is sorted by now, so the entry is slotted in before the first greater name, or
        // at the end when there is none.
        const auto at = std::find_if(root.children.begin(), root.children.end(),
                                     [&](const Node& n) { return n.record.name > node.record.name; });
        root.children.insert(at, std::move(node));
    }
    Layout layout;
    if (Status placed = NumberAndPlaceFolders(root, layout, 0); !placed) return std::move(placed).error();
    uint32_t next = layout.nextBlock;
    PlaceFiles(root, next);

    DiscPlan plan;
    plan.dataSectors = next;
    uint64_t frames = next;
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
        const PackTrack& track = disc.tracks[i];
        PlannedAudio audio;
        audio.number = track.number;
        // Only the first audio track, the one after the data track, gets a pregap; it counts
        // toward the disc's length below.
        audio.pregap = i == 0 ? kAudioPregapFrames : 0;
        audio.frames = TrackFrames(track);
        audio.path = track.source;
        audio.offset = track.offset;
        frames += uint64_t{audio.pregap} + audio.frames;
        plan.audio.push_back(std::move(audio));
    }
    if (frames > kCdFrames80Minutes)
        return MakeError(ErrorCode::TooLarge, "the disc would take " + std::to_string(frames) + " sectors; an 80-minute CD holds " +
                                                  std::to_string(kCdFrames80Minutes));

    std::vector<std::string> path;
    std::vector<RomTag> tags;
    CollectTags(root, path, tags);
    const std::vector<uint8_t> tagBlock = EncodeRomTags(tags, keptTags);
    // The table's size is known only once the tags are collected, yet Emit must find it in the
    // record. The test on `file` keeps an ordinary file of the same name out.
    for (Node& child : root.children)
        if (disc.romTags && !child.file && child.record.name == disc.romTags->path.back()) {
            child.record.avatars = {kRomTagBlock};
            child.record.byteCount = static_cast<uint32_t>(tags.size() * kRomTagBytes);
        }
    SectorMap map;
    Emit(root, map);
    label.blockCount = next;
    label.root = root.record;
    if (disc.label) {
        // An identifier given by the caller wins over the kept one. The kept root id goes into the
        // label's copy of the root record alone, and a label that does not parse leaves the fresh
        // values.
        if (Result<OperaLabel> kept = ParseOperaLabel(keptLabel.data(), keptLabel.size())) {
            label.volumeFlags = kept->volumeFlags;
            label.commentary = kept->commentary;
            if (label.identifier.empty()) label.identifier = kept->identifier;
            label.volumeId = kept->volumeId;
            label.root.id = kept->root.id;
        }
    }
    // Comes after the parse, which sees the length as read; a missing or short label is filled up
    // with zeros.
    keptLabel.resize(kOperaLabelBytes);
    map.Place({PlannedRun::From::Bytes, 0, 1, std::make_shared<const std::vector<uint8_t>>(EncodeOperaLabel(label, keptLabel)), {}, 0});
    map.Place({PlannedRun::From::Bytes, kRomTagBlock, 1, std::make_shared<const std::vector<uint8_t>>(tagBlock), {}, 0});
    plan.runs = map.Runs(next);
    return plan;
}

}  // namespace tarnwick
