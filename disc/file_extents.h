#pragma once
// Where the files of an image's file system lie in its data track, gathered over a walk and
// checked that no two share a byte: files that overlap would unpack to more than the image
// holds, as many times over as the image lists them.

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "disc/disc_image.h"

namespace tarnwick {

class FileExtents {
public:
    // The file of `entry` (audio tracks and folders are passed over), refused as opening it
    // would be. `folders` and the entry's name make its path in messages.
    Status Add(const DiscImage& image, const std::vector<std::string>& folders, const DiscEntry& entry);
    // Refused when two files added share a byte of the image.
    Status CheckApart(const DiscImage& image);
    // The bytes of every file added.
    uint64_t Bytes() const { return bytes_; }

private:
    // Folders kept once each, by their parent, so that a deep tree costs no more than its names.
    struct Node {
        std::size_t parent;  // kNoParent for a folder at the walk's top
        std::string name;
    };
    static constexpr std::size_t kNoParent = SIZE_MAX;
    struct Extent {
        int64_t offset = 0;
        int64_t size = 0;
        std::size_t folder = kNoParent;
        std::string name;
    };
    std::string Shown(std::size_t folder, const std::string& name) const;

    std::vector<Node> nodes_;
    std::vector<std::size_t> trail_;  // nodes of the folders of the last entry added
    std::vector<Extent> extents_;
    uint64_t bytes_ = 0;
};

}  // namespace tarnwick
