#pragma once
// What a modder needs to see of a file, field by field: a CEL's control block with its flags
// by name, its palette and its chunks; a stream's chunk kinds and how many of each; any
// other chunked 3DO file's chunks; a disc image entry's place on the disc.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "disc/disc_image.h"

namespace tarnwick {

struct PropertySection {
    std::string title;
    std::vector<std::string> lines;
};

struct FileProperties {
    std::vector<PropertySection> sections;
    // A CEL's palette as stored (3DO colours), for swatches beside the values.
    std::vector<uint16_t> palette;
};

// The sections for the file `source` holds; a file that is no 3DO file gets a section that
// says so. Reads no more of a stream than its chunk headers.
FileProperties DescribeProperties(const std::shared_ptr<ByteSource>& source);

// The entry at `path` inside a disc image: its path, size, blocks and avatars.
PropertySection DiscEntryProperties(const std::string& path, const DiscEntry& entry);

// All sections as plain text, a blank line between them.
std::string PropertiesText(const FileProperties& properties);

}  // namespace tarnwick
