/*
 * Builds, as byte vectors in memory, the blocks a 3DO disc's file system is made of. Folder
 * encoding runs in two steps: BlockOfEach assigns entries to blocks, then EncodeOperaFolder lays
 * down the records and fills in the headers from the space used. OperaFolderBlocks uses the same
 * assignment, so a caller can size a folder before encoding it. The label and ROM tag encoders
 * write their fields over bytes kept from an existing image, and the system file table gives both
 * the types and the order of the tags.
 */
#include "disc/operafs_write.h"

#include <algorithm>
#include <cstring>

#include "disc/entry_name.h"

namespace tarnwick {

namespace {

constexpr std::size_t kHeaderBytes = 20;
constexpr uint8_t kRomTagSubsystem = 0x0F;  // the tags of the security system's files

void Put32(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

uint32_t Get32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// Clears the field first, so no tail of a longer old text survives. A text of `size` bytes or more
// fills the field with no terminator, which the reader accepts.
void PutText(uint8_t* p, const std::string& text, std::size_t size) {
    std::memset(p, 0, size);
    std::memcpy(p, text.data(), std::min(text.size(), size));
}

// The files the console finds through the ROM tags, with the tag types the discs it boots
// give them.
struct SystemFile {
    std::vector<std::string> path;
    uint8_t type;
};
// The order matters: EncodeRomTags sorts by position here. Each type appears once, so a type leads
// to a single row.
const SystemFile kSystemFiles[] = {
    {{"system", "kernel", "boot_code"}, 0x0D},
    {{"system", "kernel", "os_code"}, 0x07},
    {{"system", "kernel", "misc_code"}, 0x10},
    {{"bannerscreen"}, 0x14},
    {{"signatures"}, 0x05},
};

}  // namespace

std::size_t OperaRecordBytes(const OperaEntry& entry) { return 68 + 4 * entry.avatars.size(); }

void PutOperaRecord(const OperaEntry& entry, uint8_t* out) {
    Put32(out, entry.flags);
    Put32(out + 4, entry.id);
    std::memcpy(out + 8, entry.type.data(), 4);
    Put32(out + 12, entry.blockSize);
    Put32(out + 16, entry.byteCount);
    Put32(out + 20, entry.blockCount);
    Put32(out + 24, entry.burst);
    Put32(out + 28, entry.gap);
    PutText(out + 32, entry.name, kOperaNameBytes);
    // Stored as the index of the last avatar, so the entry must have at least one.
    Put32(out + 64, static_cast<uint32_t>(entry.avatars.size() - 1));
    for (std::size_t k = 0; k < entry.avatars.size(); ++k) Put32(out + 68 + 4 * k, entry.avatars[k]);
}

namespace {

// The block of its folder each entry goes to: in order, a new block when the next record
// does not fit.
std::vector<uint32_t> BlockOfEach(const std::vector<OperaEntry>& entries) {
    std::vector<uint32_t> blockOf;
    uint32_t block = 0;
    std::size_t used = kHeaderBytes;
    for (const OperaEntry& entry : entries) {
        // A record is never split across blocks. With one avatar it takes 72 bytes, so 28 fit (20
        // + 28 * 72 = 2036) and the 29th opens the next block.
        if (used + OperaRecordBytes(entry) > kOperaBlockBytes) {
            ++block;
            used = kHeaderBytes;
        }
        used += OperaRecordBytes(entry);
        blockOf.push_back(block);
    }
    return blockOf;
}

}  // namespace

uint32_t OperaFolderBlocks(const std::vector<OperaEntry>& entries) {
    const std::vector<uint32_t> blockOf = BlockOfEach(entries);
    return blockOf.empty() ? 1 : blockOf.back() + 1;
}

std::vector<uint8_t> EncodeOperaFolder(std::vector<OperaEntry> entries, uint32_t blocks) {
    std::vector<uint8_t> bytes(std::size_t{blocks} * kOperaBlockBytes, 0);
    const std::vector<uint32_t> blockOf = BlockOfEach(entries);
    const uint32_t usedBlocks = OperaFolderBlocks(entries);
    // The offset of the first unused byte in each block; it grows with each record and ends up in
    // the header, where the reader takes it as the end of the entries.
    std::vector<std::size_t> fill(usedBlocks, kHeaderBytes);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        OperaEntry& entry = entries[i];
        // A flag left from the entry's earlier place would make ParseFolderBlock stop too soon.
        entry.flags &= ~static_cast<uint32_t>(kOperaLastInBlock | kOperaLastInFolder);
        // The folder's last entry is the last of its block too.
        if (i + 1 == entries.size()) entry.flags |= kOperaLastInFolder | kOperaLastInBlock;
        else if (blockOf[i + 1] != blockOf[i]) entry.flags |= kOperaLastInBlock;
        uint8_t* blockBytes = bytes.data() + std::size_t{blockOf[i]} * kOperaBlockBytes;
        PutOperaRecord(entry, blockBytes + fill[blockOf[i]]);
        fill[blockOf[i]] += OperaRecordBytes(entry);
    }
    for (uint32_t b = 0; b < usedBlocks; ++b) {
        uint8_t* header = bytes.data() + std::size_t{b} * kOperaBlockBytes;
        // Three blocks get next links 1, 2, 0xFFFFFFFF and, on the line after, previous links
        // 0xFFFFFFFF, 0, 1.
        Put32(header, b + 1 < usedBlocks ? b + 1 : 0xFFFFFFFF);
        Put32(header + 4, b > 0 ? b - 1 : 0xFFFFFFFF);
        Put32(header + 12, static_cast<uint32_t>(fill[b]));
        Put32(header + 16, kHeaderBytes);
    }
    return bytes;
}

std::vector<uint8_t> EncodeOperaLabel(const OperaLabel& label, std::vector<uint8_t> kept) {
    kept.resize(kOperaBlockBytes, 0);
    uint8_t* p = kept.data();
    p[0] = 1;
    std::memset(p + 1, 0x5A, 5);
    p[6] = 1;
    p[7] = label.volumeFlags;
    PutText(p + 0x08, label.commentary, 32);
    PutText(p + 0x28, label.identifier, 32);
    Put32(p + 0x48, label.volumeId);
    Put32(p + 0x4C, label.blockSize);
    Put32(p + 0x50, label.blockCount);
    Put32(p + 0x54, label.root.id);
    Put32(p + 0x58, label.root.blockCount);
    Put32(p + 0x5C, label.root.blockSize);
    Put32(p + 0x60, static_cast<uint32_t>(label.root.avatars.size() - 1));
    // All eight slots are written, so avatars of the kept label beyond the new count do not
    // linger.
    for (std::size_t k = 0; k < kMaxAvatars; ++k)
        Put32(p + 0x64 + 4 * k, k < label.root.avatars.size() ? label.root.avatars[k] : 0);
    return kept;
}

std::optional<uint8_t> RomTagTypeOf(const std::vector<std::string>& path) {
    // Path lengths are compared first because std::equal takes no end for the second path and
    // would run past a shorter one.
    for (const SystemFile& file : kSystemFiles)
        if (file.path.size() == path.size() &&
            std::equal(path.begin(), path.end(), file.path.begin(),
                       [](const std::string& a, const std::string& b) { return SameEntryName(a, b); }))
            return file.type;
    return std::nullopt;
}

// A tag's offset counts blocks from the tag block itself. The tags go in the order of the
// table above, as the console's own discs have them.
std::vector<uint8_t> EncodeRomTags(std::vector<RomTag> tags, const std::vector<uint8_t>& kept) {
    const auto rank = [](const RomTag& tag) {
        // A type not in the table ranks after all the others, and the stable sort keeps such tags
        // in the order given.
        return std::find_if(std::begin(kSystemFiles), std::end(kSystemFiles),
                            [&](const SystemFile& file) { return file.type == tag.type; }) -
               std::begin(kSystemFiles);
    };
    std::stable_sort(tags.begin(), tags.end(), [&](const RomTag& a, const RomTag& b) { return rank(a) < rank(b); });
    std::vector<uint8_t> block(kOperaBlockBytes, 0);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        uint8_t* p = block.data() + i * kRomTagBytes;
        // Copies the whole old tag, so the bytes not set below keep their values. The first match
        // wins; without one the tag starts as zeros.
        for (std::size_t at = 0; at + kRomTagBytes <= kept.size(); at += kRomTagBytes)
            if (kept[at] == kRomTagSubsystem && kept[at + 1] == tags[i].type) {
                std::memcpy(p, kept.data() + at, kRomTagBytes);
                break;
            }
        p[0] = kRomTagSubsystem;
        p[1] = tags[i].type;
        // A file at block 225 is stored as 224, since the tags sit in block 1.
        Put32(p + 8, tags[i].block - kRomTagBlock);
        Put32(p + 12, tags[i].bytes);
    }
    return block;
}

bool MoveRomTag(std::vector<uint8_t>& tags, uint32_t from, uint32_t block, uint32_t bytes) {
    // A zero in the subsystem byte ends the list. Only the first tag that points at `from` is
    // changed.
    for (std::size_t at = 0; at + kRomTagBytes <= tags.size() && tags[at] != 0; at += kRomTagBytes) {
        uint8_t* p = tags.data() + at;
        if (p[0] != kRomTagSubsystem || Get32(p + 8) + kRomTagBlock != from) continue;
        Put32(p + 8, block - kRomTagBlock);
        Put32(p + 12, bytes);
        return true;
    }
    return false;
}

std::array<uint8_t, 4> OperaTypeFor(std::string_view name) {
    std::array<uint8_t, 4> type{};
    const std::size_t dot = name.rfind('.');
    // No dot, a dot at the end, or a sole dot at the start, as in ".cfg", gives four zeros.
    if (dot == std::string_view::npos || dot + 1 == name.size() || dot == 0) return type;
    const std::string_view ext = name.substr(dot + 1);
    // Case is kept: "logo.cel" gives "cel" and one blank, and "a.jpeg2" gives "jpeg".
    for (std::size_t i = 0; i < 4; ++i) type[i] = i < ext.size() ? static_cast<uint8_t>(ext[i]) : ' ';
    return type;
}

}  // namespace tarnwick
