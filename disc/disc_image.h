#pragma once
// A 3DO disc image opened like a folder: its file system's folders and files, and its CD
// audio tracks shown in the root as sound files "Track 02", "Track 03", ... Folders are
// read as they are asked for; file data is read only when a file is opened, in place.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/error.h"
#include "disc/disc_reader.h"
#include "disc/operafs.h"

namespace tarnwick {

// Entries one walk of an image may visit, and how deep its folders may nest: a real disc
// is far inside both.
constexpr std::size_t kMaxWalkEntries = 1 << 18;
constexpr int kMaxFolderDepth = 64;
// Folder bytes one walk may read, in images: a real disc keeps every copy of every folder in
// its own blocks, so one walk reads at most the image once. Twice, and a folder's worth for
// a small image, leaves room for damage.
constexpr uint64_t kMaxWalkReadsPerImageByte = 2;

struct DiscEntry {
    OperaEntry record;   // an audio track's name, size, read-only flag and type "AIFF"
    int audioTrack = 0;  // the CD audio track shown by this entry; 0 for the file system's

    bool IsFolder() const { return audioTrack == 0 && record.IsFolder(); }
};

struct DiscListing {
    std::vector<DiscEntry> entries;
    std::vector<std::string> warnings;  // blocks served by other avatars, tracks not shown
};

class DiscImage {
public:
    // The image at `path`, in any form OpenDiscImage reads.
    static Result<std::shared_ptr<DiscImage>> Open(const std::string& path);
    // An image over sectors already open; `files` are the files they come from.
    static Result<std::shared_ptr<DiscImage>> FromSectors(std::shared_ptr<SectorSource> sectors, std::string name,
                                                          std::vector<std::string> files = {});

    const std::string& Name() const { return reader_->Name(); }
    const std::vector<std::string>& Files() const { return files_; }
    const OperaLabel& Label() const { return label_; }
    const std::vector<DiscTrack>& Tracks() const { return reader_->Tracks(); }
    // Bytes of user data in the data track.
    int64_t DataBytes() const { return reader_->DataBytes(); }

    // Paths inside the image are '/'-separated from its root, each name as ShownEntryName
    // shows it (its escapes stand for the stored bytes); "" and "/" are the root. A name
    // finds the entry stored under exactly its bytes, else the first without case, else
    // NAME~N the Nth entry named NAME (see ShownNames). The overloads take stored names.
    Result<DiscListing> List(const std::string& folder);
    Result<DiscListing> List(const std::vector<std::string>& folder);
    Result<DiscEntry> Find(const std::string& path, std::vector<std::string>* warnings = nullptr);
    Result<DiscEntry> Find(std::vector<std::string> names, std::vector<std::string>* warnings = nullptr);
    // A file's bytes, read in place; its name in messages is IMAGE:/path.
    Result<std::shared_ptr<ByteSource>> OpenFile(const std::string& path);
    // `path` is the entry's, its names shown as ShownEntryPath shows them.
    Result<std::shared_ptr<ByteSource>> OpenEntry(const DiscEntry& entry, const std::string& path);
    // Lets the image start reading the files `names` of `folder` in the background, the
    // likeliest to be opened next first; names it does not find are passed over.
    void ReadAhead(const std::string& folder, const std::vector<std::string>& names);

    // Every entry under `folder`, depth first in stored order, each folder before what it
    // holds. `folders` are the stored names of the folders from `folder` down to the
    // entry's own: a name may hold '/', so a path joined from them is for messages only.
    // A visit that fails ends the walk with its error.
    using Visit = std::function<Status(const std::vector<std::string>& folders, const DiscEntry& entry)>;
    Status Walk(const std::string& folder, const Visit& visit, std::vector<std::string>& warnings);
    Status Walk(const std::vector<std::string>& folder, const Visit& visit, std::vector<std::string>& warnings);

private:
    struct Folder {
        OperaEntry record;
        std::vector<std::string> names;   // as stored, from the root; none for the root
        std::vector<uint64_t> ancestors;  // byte offsets of the avatars of it and every folder above
        int depth = 0;
    };
    struct WalkState;

    DiscImage(std::shared_ptr<DiscReader> reader, OperaLabel label, std::vector<std::string> files);
    Folder Root() const;
    Result<Folder> Descend(const Folder& parent, const OperaEntry& child) const;
    // Adds the bytes read to `bytesRead` when given.
    Result<DiscListing> ListFolder(const Folder& folder, uint64_t* bytesRead = nullptr);
    Result<Folder> ResolveFolder(const std::vector<std::string>& names, std::vector<std::string>& warnings);
    Status WalkFolder(const Folder& folder, std::vector<std::string>& trail, const Visit& visit, WalkState& state);

    std::shared_ptr<DiscReader> reader_;
    OperaLabel label_;
    std::vector<std::string> files_;
};

// The stored names a path inside an image stands for; Usage when one is "." or "..".
Result<std::vector<std::string>> SplitImagePath(const std::string& path);
// The names of `entries` as a path inside the image takes them: each as ShownEntryName shows
// it, the second and later entries stored under one name given "~2", "~3", ...
std::vector<std::string> ShownNames(const std::vector<DiscEntry>& entries);
// Stored names joined by '/', for messages.
std::string JoinImagePath(const std::vector<std::string>& names, const std::string& last = {});

}  // namespace tarnwick
