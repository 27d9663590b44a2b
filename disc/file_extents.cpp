/*
 * Collects the byte range of each file met on a walk, then sorts the ranges to find files that
 * overlap. Add takes the entries in walk order, and CheckApart comes once they are all in. Folder
 * names form a tree of parent indexes, which Shown climbs to build a path for a message.
 */
#include "disc/file_extents.h"

#include <algorithm>

#include "disc/entry_name.h"

namespace tarnwick {

std::string FileExtents::Shown(std::size_t folder, const std::string& name) const {
    std::vector<std::string> folders;
    for (std::size_t at = folder; at != kNoParent; at = nodes_[at].parent) folders.insert(folders.begin(), nodes_[at].name);
    return "/" + ShownEntryPath(folders, name);
}

Status FileExtents::Add(const DiscImage& image, const std::vector<std::string>& folders, const DiscEntry& entry) {
    if (entry.audioTrack != 0 || entry.IsFolder()) return {};
    // A walk goes depth first: the folders share a start with the last entry's.
    std::size_t same = 0;
    while (same < trail_.size() && same < folders.size() && nodes_[trail_[same]].name == folders[same]) ++same;
    // Going from a/b to a/c keeps the node of a and adds one for c.
    trail_.resize(same);
    for (std::size_t k = same; k < folders.size(); ++k) {
        nodes_.push_back({trail_.empty() ? kNoParent : trail_.back(), folders[k]});
        trail_.push_back(nodes_.size() - 1);
    }
    const std::size_t folder = trail_.empty() ? kNoParent : trail_.back();
    Result<int64_t> offset = OperaFileOffset(entry.record, image.DataBytes());
    if (!offset) return std::move(offset).error().InFile(image.Name() + ":" + Shown(folder, entry.record.name));
    bytes_ += entry.record.byteCount;
    // An empty file takes no bytes, so it cannot overlap and is left out.
    if (entry.record.byteCount != 0) extents_.push_back({*offset, entry.record.byteCount, folder, entry.record.name});
    return {};
}

Status FileExtents::CheckApart(const DiscImage& image) {
    std::sort(extents_.begin(), extents_.end(), [](const Extent& a, const Extent& b) { return a.offset < b.offset; });
    // Neighbours are enough: a range that reaches into a later one also reaches into the next,
    // which starts no later. Ranges that only touch pass, such as 0 to 4,096 and a start at 4,096.
    for (std::size_t k = 1; k < extents_.size(); ++k) {
        const Extent& before = extents_[k - 1];
        const Extent& after = extents_[k];
        if (before.offset + before.size > after.offset)
            return MakeError(ErrorCode::Refused, Shown(before.folder, before.name) + " and " +
                                                     Shown(after.folder, after.name) +
                                                     " share bytes of the image (possible zip bomb)")
                .InFile(image.Name());
    }
    return {};
}

}  // namespace tarnwick
