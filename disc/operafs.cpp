/*
 * Reads a 3DO disc's label, walks its folders and finds where a file's bytes start. ReadOperaLabel
 * fetches the label and leaves the checks to ParseOperaLabel, which returns the root as an entry
 * that ReadOperaFolder takes like any other folder. That function follows the chain of blocks,
 * loads a copy into an AvatarCopy when it is first needed, hands each block to ParseFolderBlock
 * and turns to the next copy when a block is unreadable or damaged. OperaFileOffset does
 * arithmetic only and reads nothing. Failures come back as Result or Status values.
 */
#include "disc/operafs.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/byte_reader.h"

namespace tarnwick {

namespace {

constexpr std::size_t kLabelBytes = 132;
constexpr std::size_t kFolderHeaderBytes = 20;
constexpr std::size_t kEntryFixedBytes = 68;  // up to the avatar list

uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// Stops at the first zero byte, or takes all `size` bytes when there is none, so it never reads
// beyond the field. ParseFolderBlock tells an unterminated name by its full length.
std::string Text(const uint8_t* p, std::size_t size) {
    const void* end = std::memchr(p, 0, size);
    return std::string(reinterpret_cast<const char*>(p), end ? static_cast<const uint8_t*>(end) - p : size);
}

Status CheckBlockSize(uint32_t blockSize, const std::string& what) {
    if (blockSize == 0 || blockSize > kMaxOperaBlockSize)
        return MakeError(ErrorCode::BadData, what + " has a block size of " + std::to_string(blockSize) +
                                                 " bytes (1 to 65536 are read)");
    return {};
}

struct ParsedBlock {
    std::vector<OperaEntry> entries;
    int32_t next = -1;
    bool lastInFolder = false;
};

// One block of a folder, checked against itself: its header, and every entry inside the
// block's used bytes.
Result<ParsedBlock> ParseFolderBlock(const uint8_t* block, uint32_t blockSize, uint32_t blockCount) {
    const auto damaged = [](const std::string& why) { return MakeError(ErrorCode::BadData, why); };
    // Links count blocks within the folder, and a stored 0xFFFFFFFF becomes -1, the end of the
    // chain.
    const int32_t next = static_cast<int32_t>(Be32(block));
    const uint32_t firstFree = Be32(block + 12), firstEntry = Be32(block + 16);
    // Together these give 20 <= firstEntry <= firstFree <= blockSize, so the reader below stays
    // inside the block. With both offsets at 20 the block simply yields no entries.
    if (firstFree > blockSize || firstEntry < kFolderHeaderBytes || firstEntry > firstFree)
        return damaged("its header's offsets lie outside the block");
    // ReadOperaFolder uses the link as an index into `visited` without checking it again, so this
    // test must stay. In a folder of 3 blocks, links 0 to 2 and -1 pass.
    if (next != -1 && (next < 0 || static_cast<uint32_t>(next) >= blockCount))
        return damaged("it chains to block " + std::to_string(next) + " of a folder of " + std::to_string(blockCount));
    ParsedBlock parsed;
    parsed.next = next;
    ByteReader reader(block, firstFree);
    reader.Seek(firstEntry);
    while (reader.Remaining() > 0) {
        const uint8_t* fixed = reader.Take(kEntryFixedBytes);
        if (!fixed) return damaged("an entry runs past the block's used bytes");
        OperaEntry entry;
        entry.flags = Be32(fixed);
        entry.id = Be32(fixed + 4);
        std::memcpy(entry.type.data(), fixed + 8, 4);
        entry.blockSize = Be32(fixed + 12);
        entry.byteCount = Be32(fixed + 16);
        entry.blockCount = Be32(fixed + 20);
        entry.burst = Be32(fixed + 24);
        entry.gap = Be32(fixed + 28);
        entry.name = Text(fixed + 32, kOperaNameBytes);
        entry.unterminated = entry.name.size() == kOperaNameBytes;
        // The field stores the index of the last avatar, so 0 means one copy. Adding in 64 bits
        // turns 0xFFFFFFFF into 4294967296, which the limit refuses, where 32 bits would wrap to
        // 0.
        const uint64_t avatars = uint64_t{Be32(fixed + 64)} + 1;
        if (avatars > kMaxAvatars) return damaged("an entry lists " + std::to_string(avatars) + " avatars; at most 8 are read");
        if (avatars * 4 > reader.Remaining()) return damaged("an entry's avatar list runs past the block's used bytes");
        const uint8_t* list = reader.Take(static_cast<std::size_t>(avatars * 4));
        for (uint64_t k = 0; k < avatars; ++k) entry.avatars.push_back(Be32(list + 4 * k));
        const uint32_t flags = entry.flags;
        parsed.entries.push_back(std::move(entry));
        if (flags & kOperaLastInFolder) parsed.lastInFolder = true;
        // Either flag ends the block even with used bytes left; without one, the loop ends when
        // the used bytes run out.
        if (flags & (kOperaLastInBlock | kOperaLastInFolder)) break;
    }
    return parsed;
}

// One avatar of a folder, read whole at its first use and parsed from memory after: a
// chain that jumps about its blocks costs one read, not one per block. When the whole read
// fails, the avatar is read sector by sector so that one bad sector spoils only its blocks.
struct AvatarCopy {
    // Set whatever the outcome of the read, so a copy that failed is not read again for the next
    // block.
    bool loaded = false;
    std::vector<uint8_t> bytes;           // the avatar's blocks, as far as the image holds them
    uint64_t start = 0;                   // byte offset of its first block in the data track
    // Empty when the whole read succeeded; otherwise one slot per sector, with "" for those that
    // were read.
    std::vector<std::string> sectorFailures;  // why each sector failed, when read sector by sector

    // Why the `count` bytes from `at` cannot be had; "" when they can.
    std::string Failure(std::size_t at, std::size_t count) const {
        if (at + count > bytes.size()) return "it lies past the end of the image";
        if (sectorFailures.empty()) return {};
        // Slots count from the sector that holds `start`, which need not begin a sector. With
        // start 2560, at 1536 and count 512, the bytes run from 4096 to 4607, so only slot 2 - 1 =
        // 1 is looked at.
        for (uint64_t s = (start + at) / kDataSectorBytes - start / kDataSectorBytes;
             s <= (start + at + count - 1) / kDataSectorBytes - start / kDataSectorBytes; ++s)
            if (!sectorFailures[s].empty()) return sectorFailures[s];
        return {};
    }
};

// Reads avatar `k` of `folder` into `copy`; the bytes read.
uint64_t LoadAvatar(DiscReader& reader, const OperaEntry& folder, std::size_t k, AvatarCopy& copy) {
    copy.loaded = true;
    copy.start = uint64_t{folder.avatars[k]} * folder.blockSize;
    const uint64_t size = uint64_t{folder.blockCount} * folder.blockSize;
    const uint64_t end = static_cast<uint64_t>(reader.DataBytes());
    if (copy.start >= end) return 0;
    // Clamped to the image, so a cut-off avatar still serves the blocks it holds whole.
    // ReadOperaFolder has already held the size to 2 MiB.
    copy.bytes.resize(static_cast<std::size_t>(std::min(size, end - copy.start)));
    if (reader.ReadData(static_cast<int64_t>(copy.start), copy.bytes.size(), copy.bytes.data())) return copy.bytes.size();
    const uint64_t firstSector = copy.start / kDataSectorBytes;
    // Last sector minus first, plus one: 2048 bytes from offset 2560 end at 4607 and touch sectors
    // 1 and 2, hence two slots.
    copy.sectorFailures.resize((copy.start + copy.bytes.size() - 1) / kDataSectorBytes - firstSector + 1);
    for (std::size_t s = 0; s < copy.sectorFailures.size(); ++s) {
        const uint64_t from = std::max(copy.start, (firstSector + s) * kDataSectorBytes);
        const uint64_t to = std::min(copy.start + copy.bytes.size(), (firstSector + s + 1) * kDataSectorBytes);
        if (Status read = reader.ReadData(static_cast<int64_t>(from), to - from, copy.bytes.data() + (from - copy.start)); !read)
            copy.sectorFailures[s] = read.error().cause;
    }
    // The failed whole read counts as well as the sector reads that followed it.
    return 2 * copy.bytes.size();
}

}  // namespace

Result<OperaLabel> ParseOperaLabel(const uint8_t* bytes, std::size_t size) {
    // The size test comes first and guards every fixed offset below: the last avatar slot ends at
    // 0x64 + 32 = 132.
    if (size < kLabelBytes || bytes[0] != 1 || std::memcmp(bytes + 1, "\x5A\x5A\x5A\x5A\x5A", 5) != 0 || bytes[6] != 1)
        return MakeError(ErrorCode::NotThisKind, "no 3DO disc label at the start of the data track");
    OperaLabel label;
    label.volumeFlags = bytes[7];
    label.commentary = Text(bytes + 0x08, 32);
    label.identifier = Text(bytes + 0x28, 32);
    label.volumeId = Be32(bytes + 0x48);
    label.blockSize = Be32(bytes + 0x4C);
    label.blockCount = Be32(bytes + 0x50);
    OperaEntry& root = label.root;
    root.flags = kOperaFolder | kOperaReadOnly;
    root.id = Be32(bytes + 0x54);
    root.blockCount = Be32(bytes + 0x58);
    root.blockSize = Be32(bytes + 0x5C);
    root.byteCount = static_cast<uint32_t>(uint64_t{root.blockCount} * root.blockSize);
    const uint32_t lastAvatar = Be32(bytes + 0x60);
    // A last index again, as in a folder entry: 6 means seven avatars, and 7 is the highest
    // accepted. This also keeps the loop below within the label's 132 bytes.
    if (uint64_t{lastAvatar} + 1 > kMaxAvatars)
        return MakeError(ErrorCode::BadData, "the disc label lists " + std::to_string(uint64_t{lastAvatar} + 1) +
                                                 " root folder avatars; it has room for 8");
    for (uint32_t k = 0; k <= lastAvatar; ++k) root.avatars.push_back(Be32(bytes + 0x64 + 4 * k));
    for (const auto& [blockSize, what] : {std::pair{label.blockSize, "the disc"}, std::pair{root.blockSize, "the root folder"}})
        if (Status ok = CheckBlockSize(blockSize, what); !ok) return std::move(ok).error();
    return label;
}

Result<OperaLabel> ReadOperaLabel(DiscReader& reader) {
    uint8_t bytes[kLabelBytes];
    if (reader.DataBytes() < static_cast<int64_t>(kLabelBytes))
        return MakeError(ErrorCode::NotThisKind, "too short for a 3DO disc").InFile(reader.Name());
    if (Status read = reader.ReadData(0, kLabelBytes, bytes); !read) return std::move(read).error();
    Result<OperaLabel> label = ParseOperaLabel(bytes, sizeof bytes);
    if (!label) return std::move(label).error().InFile(reader.Name());
    return label;
}

Result<OperaFolder> ReadOperaFolder(DiscReader& reader, const OperaEntry& folder, const std::string& shown) {
    const auto refuse = [&](ErrorCode code, const std::string& why) {
        return MakeError(code, "folder " + shown + ": " + why).InFile(reader.Name());
    };
    if (Status ok = CheckBlockSize(folder.blockSize, "it"); !ok) return refuse(ErrorCode::BadData, ok.error().cause);
    // CheckBlockSize allows sizes from 1, but ParseFolderBlock reads the 20 header bytes without a
    // check of its own.
    if (folder.blockSize < kFolderHeaderBytes)
        return refuse(ErrorCode::BadData, "its blocks of " + std::to_string(folder.blockSize) + " bytes cannot hold a folder block");
    if (folder.blockCount == 0) return refuse(ErrorCode::BadData, "it has no blocks");
    // Multiplied in 64 bits so that a huge claim cannot wrap round to a small one. 1024 blocks of
    // 2048 bytes are exactly 2 MiB and pass; 1025 do not.
    if (uint64_t{folder.blockCount} * folder.blockSize > kMaxFolderBytes)
        return refuse(ErrorCode::TooLarge, "it claims " + std::to_string(folder.blockCount) + " blocks of " +
                                               std::to_string(folder.blockSize) + " bytes (folders over 2 MiB are not read)");
    const std::size_t blockSize = folder.blockSize;
    // One slot per avatar, filled on demand: a folder whose first copy is sound never reads the
    // others.
    std::vector<AvatarCopy> copies(folder.avatars.size());
    std::vector<bool> visited(folder.blockCount, false);
    OperaFolder result;
    // Blocks other avatars served: how many, and the first of them with why avatar 0 failed it.
    std::size_t served = 0;
    std::string firstServed;
    // Block 0 starts the chain and exists because blockCount is not 0. Each pass takes a block not
    // visited before, so there are at most blockCount passes.
    for (int32_t index = 0;;) {
        visited[static_cast<std::size_t>(index)] = true;
        std::string firstFailure;
        std::optional<ParsedBlock> parsedBlock;
        // Every block starts again at avatar 0, so one bad block does not rule out the rest of
        // that copy.
        for (std::size_t k = 0; k < copies.size() && !parsedBlock; ++k) {
            AvatarCopy& copy = copies[k];
            if (!copy.loaded) result.bytesRead += LoadAvatar(reader, folder, k, copy);
            const std::size_t at = static_cast<std::size_t>(index) * blockSize;
            std::string failure = copy.Failure(at, blockSize);
            if (failure.empty()) {
                Result<ParsedBlock> parsed = ParseFolderBlock(copy.bytes.data() + at, folder.blockSize, folder.blockCount);
                if (parsed) parsedBlock = std::move(*parsed);
                else failure = parsed.error().cause;
            }
            // `k > 0` is tested first, so `served` counts only blocks that another avatar
            // supplied, and the text is made for the first of them.
            if (parsedBlock && k > 0 && served++ == 0)
                firstServed = "block " + std::to_string(index) + " read from avatar " + std::to_string(k) +
                              " (avatar 0: " + firstFailure + ")";
            if (firstFailure.empty()) firstFailure = failure;
        }
        if (!parsedBlock)
            return refuse(ErrorCode::BadData, "block " + std::to_string(index) + " cannot be read from any of its " +
                                                  std::to_string(folder.avatars.size()) + " avatars (avatar 0: " +
                                                  firstFailure + ")");
        if (result.entries.size() + parsedBlock->entries.size() > kMaxFolderEntries)
            return refuse(ErrorCode::TooLarge, "it holds over " + std::to_string(kMaxFolderEntries) + " entries");
        for (OperaEntry& entry : parsedBlock->entries) result.entries.push_back(std::move(entry));
        // The last-in-folder flag ends the walk even when the header still links to another block.
        if (parsedBlock->lastInFolder || parsedBlock->next == -1) break;
        index = parsedBlock->next;
        // A link back, such as 0 to 1 to 0, would otherwise repeat until the entry limit, or
        // forever when the blocks hold no entries.
        if (visited[static_cast<std::size_t>(index)]) return refuse(ErrorCode::BadData, "its blocks are chained in a loop");
    }
    if (served == 1) result.warnings.push_back("folder " + shown + ": " + firstServed);
    if (served > 1)
        result.warnings.push_back("folder " + shown + ": " + std::to_string(served) +
                                  " blocks read from other avatars, the first " + firstServed);
    return result;
}

Result<int64_t> OperaFileOffset(const OperaEntry& file, int64_t dataBytes) {
    if (Status ok = CheckBlockSize(file.blockSize, "it"); !ok) return std::move(ok).error();
    // A file of 5000 bytes fits in 3 blocks of 2048, which hold 6144; 2 blocks hold only 4096 and
    // are refused.
    const uint64_t held = uint64_t{file.blockCount} * file.blockSize;
    if (file.byteCount > held)
        return MakeError(ErrorCode::BadData, "it says " + std::to_string(file.byteCount) + " bytes; its " +
                                                 std::to_string(file.blockCount) + " blocks hold " + std::to_string(held));
    // Avatars are tried in stored order and the first lying wholly inside the image wins. All its
    // blocks must fit, not just byteCount, and a bad sector in the chosen copy shows only when the
    // file is read.
    for (uint32_t avatar : file.avatars)
        if (const uint64_t start = uint64_t{avatar} * file.blockSize; start + held <= static_cast<uint64_t>(dataBytes))
            return static_cast<int64_t>(start);
    return MakeError(ErrorCode::BadData, file.avatars.size() == 1 ? "its blocks lie past the end of the image"
                                                                  : "the blocks of each of its " +
                                                                        std::to_string(file.avatars.size()) +
                                                                        " avatars lie past the end of the image");
}

}  // namespace tarnwick
