#pragma once
// The 3DO console's disc file system: the disc label at the start of the data track,
// folders stored as chains of blocks, each folder and file kept in one or more copies
// ("avatars"). All numbers are big-endian.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "disc/disc_reader.h"

namespace tarnwick {

// Larger blocks, larger folders, more entries and more avatars are refused: no disc made
// them, and the limits keep what one folder may cost bounded.
constexpr uint32_t kMaxOperaBlockSize = 64 * 1024;
constexpr uint64_t kMaxFolderBytes = 2 * 1024 * 1024;
constexpr std::size_t kMaxFolderEntries = 16384;
constexpr uint64_t kMaxAvatars = 8;
constexpr std::size_t kOperaNameBytes = 32;

enum OperaFlag : uint32_t {
    kOperaFolder = 0x1,
    kOperaReadOnly = 0x2,
    kOperaForFileSystem = 0x4,
    kOperaLastInBlock = 0x40000000,
    kOperaLastInFolder = 0x80000000,
};

struct OperaEntry {
    std::string name;           // the stored bytes before the terminator, all 32 when none
    bool unterminated = false;  // the name fills its 32 bytes with no terminator
    uint32_t flags = 0;
    uint32_t id = 0;
    std::array<uint8_t, 4> type{};  // as stored: four characters, or zeros
    uint32_t blockSize = 0;
    uint32_t byteCount = 0;
    uint32_t blockCount = 0;
    uint32_t burst = 0;
    uint32_t gap = 0;
    std::vector<uint32_t> avatars;  // first blocks of the copies, in block-size units

    bool IsFolder() const { return flags & kOperaFolder; }
};

struct OperaLabel {
    uint8_t volumeFlags = 0;
    std::string commentary;
    std::string identifier;  // the volume name
    uint32_t volumeId = 0;
    uint32_t blockSize = 0;
    uint32_t blockCount = 0;
    OperaEntry root;  // the root folder as an entry: its id, block size, count and avatars
};

struct OperaFolder {
    std::vector<OperaEntry> entries;  // in stored order
    // One line when other avatars had to serve blocks: how many, the first, and why.
    std::vector<std::string> warnings;
    uint64_t bytesRead = 0;  // of the image, for a walk to keep within its bounds
};

// NotThisKind when the data track does not start with a disc label.
Result<OperaLabel> ReadOperaLabel(DiscReader& reader);
// The label in the first `size` bytes of `bytes`, checked as ReadOperaLabel checks it.
Result<OperaLabel> ParseOperaLabel(const uint8_t* bytes, std::size_t size);

// The entries of `folder`. A block that cannot be read, or is damaged, is read from the
// folder's next avatar; the folder fails only when every avatar fails for some block.
// `shown` names the folder in messages.
Result<OperaFolder> ReadOperaFolder(DiscReader& reader, const OperaEntry& folder, const std::string& shown);

// The byte offset in the data track of a file's first copy that the image holds whole,
// refused when its block size is 0 or too large, its size is more than its blocks hold, or
// the blocks of every copy lie past the end of the image.
Result<int64_t> OperaFileOffset(const OperaEntry& file, int64_t dataBytes);

}  // namespace tarnwick
