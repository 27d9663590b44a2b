#include "disc/operafs.h"

#include <cstring>
#include <optional>

#include "core/byte_reader.h"

namespace tarnwick {

namespace {

constexpr std::size_t kLabelBytes = 132;
constexpr std::size_t kFolderHeaderBytes = 20;
constexpr std::size_t kEntryFixedBytes = 68;  // up to the avatar list

uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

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
    const int32_t next = static_cast<int32_t>(Be32(block));
    const uint32_t firstFree = Be32(block + 12), firstEntry = Be32(block + 16);
    if (firstFree > blockSize || firstEntry < kFolderHeaderBytes || firstEntry > firstFree)
        return damaged("its header's offsets lie outside the block");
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
        const uint64_t avatars = uint64_t{Be32(fixed + 64)} + 1;
        if (avatars > kMaxAvatars) return damaged("an entry lists " + std::to_string(avatars) + " avatars; at most 8 are read");
        if (avatars * 4 > reader.Remaining()) return damaged("an entry's avatar list runs past the block's used bytes");
        const uint8_t* list = reader.Take(static_cast<std::size_t>(avatars * 4));
        for (uint64_t k = 0; k < avatars; ++k) entry.avatars.push_back(Be32(list + 4 * k));
        const uint32_t flags = entry.flags;
        parsed.entries.push_back(std::move(entry));
        if (flags & kOperaLastInFolder) parsed.lastInFolder = true;
        if (flags & (kOperaLastInBlock | kOperaLastInFolder)) break;
    }
    return parsed;
}

}  // namespace

Result<OperaLabel> ParseOperaLabel(const uint8_t* bytes, std::size_t size) {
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
    if (folder.blockSize < kFolderHeaderBytes)
        return refuse(ErrorCode::BadData, "its blocks of " + std::to_string(folder.blockSize) + " bytes cannot hold a folder block");
    if (folder.blockCount == 0) return refuse(ErrorCode::BadData, "it has no blocks");
    if (uint64_t{folder.blockCount} * folder.blockSize > kMaxFolderBytes)
        return refuse(ErrorCode::TooLarge, "it claims " + std::to_string(folder.blockCount) + " blocks of " +
                                               std::to_string(folder.blockSize) + " bytes (folders over 2 MiB are not read)");
    const std::size_t blockSize = folder.blockSize;
    std::vector<uint8_t> block(blockSize);
    std::vector<bool> visited(folder.blockCount, false);
    OperaFolder result;
    for (int32_t index = 0;;) {
        visited[static_cast<std::size_t>(index)] = true;
        std::string firstFailure;
        std::optional<ParsedBlock> served;
        for (std::size_t k = 0; k < folder.avatars.size() && !served; ++k) {
            const uint64_t at = (uint64_t{folder.avatars[k]} + static_cast<uint64_t>(index)) * blockSize;
            std::string failure;
            if (at + blockSize > static_cast<uint64_t>(reader.DataBytes())) {
                failure = "it lies past the end of the image";
            } else if (Status read = reader.ReadData(static_cast<int64_t>(at), blockSize, block.data()); !read) {
                failure = read.error().cause;
            } else if (Result<ParsedBlock> parsed = ParseFolderBlock(block.data(), folder.blockSize, folder.blockCount);
                       !parsed) {
                failure = parsed.error().cause;
            } else {
                served = std::move(*parsed);
                if (k > 0)
                    result.warnings.push_back("folder " + shown + ": block " + std::to_string(index) + " read from avatar " +
                                              std::to_string(k) + " (avatar 0: " + firstFailure + ")");
            }
            if (firstFailure.empty()) firstFailure = failure;
        }
        if (!served)
            return refuse(ErrorCode::BadData, "block " + std::to_string(index) + " cannot be read from any of its " +
                                                  std::to_string(folder.avatars.size()) + " avatars (avatar 0: " +
                                                  firstFailure + ")");
        if (result.entries.size() + served->entries.size() > kMaxFolderEntries)
            return refuse(ErrorCode::TooLarge, "it holds over " + std::to_string(kMaxFolderEntries) + " entries");
        for (OperaEntry& entry : served->entries) result.entries.push_back(std::move(entry));
        if (served->lastInFolder || served->next == -1) break;
        index = served->next;
        if (visited[static_cast<std::size_t>(index)]) return refuse(ErrorCode::BadData, "its blocks are chained in a loop");
    }
    return result;
}

Result<int64_t> OperaFileOffset(const OperaEntry& file, int64_t dataBytes) {
    if (Status ok = CheckBlockSize(file.blockSize, "it"); !ok) return std::move(ok).error();
    const uint64_t held = uint64_t{file.blockCount} * file.blockSize;
    if (file.byteCount > held)
        return MakeError(ErrorCode::BadData, "it says " + std::to_string(file.byteCount) + " bytes; its " +
                                                 std::to_string(file.blockCount) + " blocks hold " + std::to_string(held));
    const uint64_t start = uint64_t{file.avatars.front()} * file.blockSize;
    if (start + held > static_cast<uint64_t>(dataBytes))
        return MakeError(ErrorCode::BadData, "its blocks lie past the end of the image");
    return static_cast<int64_t>(start);
}

}  // namespace tarnwick
