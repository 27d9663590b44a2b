#pragma once
// The disc file system's structures made as operafs.h reads them: the disc label, folder
// blocks and their records, and the ROM tags that point the console at its system files.
// Every block made here is 2048 bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disc/operafs.h"

namespace tarnwick {

constexpr uint32_t kOperaBlockBytes = 2048;
constexpr std::size_t kOperaLabelBytes = 132;
// The block of the ROM tags, after the label's.
constexpr uint32_t kRomTagBlock = 1;

// Bytes of an entry's record in its folder block.
std::size_t OperaRecordBytes(const OperaEntry& entry);
// The record of `entry` at `out`, its flags as they are.
void PutOperaRecord(const OperaEntry& entry, uint8_t* out);

// Blocks the folder of `entries` takes.
uint32_t OperaFolderBlocks(const std::vector<OperaEntry>& entries);
// The folder's `blocks` blocks (at least OperaFolderBlocks), entries in order, each block
// chained to the next; each entry's last-in-block and last-in-folder flags set anew. Blocks
// past the last used one are zeros.
std::vector<uint8_t> EncodeOperaFolder(std::vector<OperaEntry> entries, uint32_t blocks);

// The label's block: its fields over `kept` (a block read from an image, whose other bytes
// stay), or over zeros when `kept` is empty.
std::vector<uint8_t> EncodeOperaLabel(const OperaLabel& label, std::vector<uint8_t> kept = {});

// The ROM tag type of a system file at `path` (names compared without case), if it has one.
std::optional<uint8_t> RomTagTypeOf(const std::vector<std::string>& path);

struct RomTag {
    uint8_t type = 0;
    uint32_t block = 0;  // the file's first block
    uint32_t bytes = 0;
};
// The ROM tag block for `tags`, each over the tag of its type in `kept` (tags read from a
// disc) when it has one, else over zeros.
std::vector<uint8_t> EncodeRomTags(std::vector<RomTag> tags, const std::vector<uint8_t>& kept = {});
constexpr std::size_t kRomTagBytes = 32;
// In a ROM tag block read from an image, points the tag of the file that started at block
// `from` at `block` with its new size; false when no tag pointed there.
bool MoveRomTag(std::vector<uint8_t>& tags, uint32_t from, uint32_t block, uint32_t bytes);

// The type of a new file: the first four bytes of its name's extension, blanks after;
// zeros when it has none.
std::array<uint8_t, 4> OperaTypeFor(std::string_view name);

}  // namespace tarnwick
