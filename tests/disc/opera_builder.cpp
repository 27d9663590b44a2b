/*
 * Builds small disc images in memory and wraps or patches them for tests. Building takes two
 * passes: the first gives every folder copy and then each file its blocks, and the second writes
 * the label, folder blocks and file data, since a record needs the addresses of what it points to.
 * The byte offsets of records are kept along the way, and the shared-chain image is made by
 * overwriting fields at those offsets. Separate helpers turn 2048-byte sectors into raw ones,
 * generate repeatable audio bytes and locate sample files.
 */
#include "disc/opera_builder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace tarnwick::testing {

namespace {

constexpr std::size_t kBlock = 2048;

// Both pointers refer into the caller's tree, and nodes are later looked up by address, so the
// tree must not move or change during a build.
struct PlacedFolder {
    const OperaNode* node = nullptr;  // null for the root
    const std::vector<OperaNode>* children = nullptr;
    std::string path;
    uint32_t blocks = 0;
    std::vector<uint32_t> avatars;
};

// Top-level entries get no leading slash, so keys look like "a" and "a/b".
std::string Join(const std::string& folder, const std::string& name) { return folder.empty() ? name : folder + "/" + name; }

// Rounds up: 2049 bytes need 2 blocks. An empty file needs 0, so it shares its start address with
// whatever is placed next.
uint32_t BlocksFor(std::size_t bytes) { return static_cast<uint32_t>((bytes + kBlock - 1) / kBlock); }

}  // namespace

OperaNode OperaNode::File(std::string name, std::vector<uint8_t> data, std::string type) {
    OperaNode node;
    node.name = std::move(name);
    node.data = std::move(data);
    node.type = std::move(type);
    return node;
}

OperaNode OperaNode::Folder(std::string name, std::vector<OperaNode> children) {
    OperaNode node;
    node.name = std::move(name);
    node.folder = true;
    node.children = std::move(children);
    node.type = "*dir";
    return node;
}

// Writes the highest byte first, so 0x1234 becomes 00 00 12 34. The vector is not grown: four
// bytes must already exist from `at`.
void PutBe32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

OperaImage BuildOperaImage(const std::vector<OperaNode>& root, const OperaLayout& layout) {
    // Folders first, depth first, each copy in a run of its own blocks; then file data.
    std::vector<PlacedFolder> folders;
    uint32_t next = 2;  // after the label and the block that would hold ROM tags
    // A lambda cannot name itself, so it receives itself as `self` in order to recurse.
    const auto placeFolders = [&](auto& self, const OperaNode* node, const std::vector<OperaNode>& children,
                                  const std::string& path) -> void {
        PlacedFolder folder{node, &children, path, 0, {}};
        // An empty folder still gets one block to hold its header. With 20 entries per block, 21
        // children need 2 blocks; entriesPerBlock must not be zero.
        folder.blocks = static_cast<uint32_t>(
            std::max<std::size_t>(1, (children.size() + layout.entriesPerBlock - 1) / layout.entriesPerBlock));
        for (int k = 0; k < layout.folderAvatars; ++k) {
            folder.avatars.push_back(next);
            next += folder.blocks;
        }
        // Added before its subfolders are visited, so folders[0] is the root, which the label code
        // relies on.
        folders.push_back(folder);
        for (const OperaNode& child : children)
            if (child.folder) self(self, &child, child.children, Join(path, child.name));
    };
    placeFolders(placeFolders, nullptr, root, "");
    std::map<const OperaNode*, uint32_t> fileBlocks;
    for (const PlacedFolder& folder : folders)
        for (const OperaNode& child : *folder.children)
            if (!child.folder) {
                fileBlocks[&child] = next;
                next += BlocksFor(child.data.size());
            }

    OperaImage image;
    // Placement is finished, so `next` is now the total number of blocks. The zero fill also pads
    // short names and types.
    image.bytes.assign(std::size_t{next} * kBlock, 0);
    std::vector<uint8_t>& b = image.bytes;
    // Points at elements of `folders`, which must not grow from here on.
    std::map<const OperaNode*, const PlacedFolder*> placed;
    for (const PlacedFolder& folder : folders) placed[folder.node] = &folder;

    // The label.
    b[0] = 1;
    std::memset(&b[1], 0x5A, 5);
    b[6] = 1;
    std::memcpy(&b[0x28], "TESTDISC", 8);
    PutBe32(b, 0x48, 0x1234);
    PutBe32(b, 0x4C, kBlock);
    PutBe32(b, 0x50, next);
    PutBe32(b, 0x54, 0x777);
    PutBe32(b, 0x58, folders[0].blocks);
    PutBe32(b, 0x5C, kBlock);
    // Stored as the index of the last copy, so a single copy gives 0.
    PutBe32(b, 0x60, static_cast<uint32_t>(layout.folderAvatars - 1));
    for (int k = 0; k < layout.folderAvatars && k < 8; ++k)
        PutBe32(b, 0x64 + 4 * static_cast<std::size_t>(k), folders[0].avatars[static_cast<std::size_t>(k)]);

    uint32_t id = 2;
    for (const PlacedFolder& folder : folders) {
        const std::vector<OperaNode>& children = *folder.children;
        for (std::size_t copy = 0; copy < folder.avatars.size(); ++copy) {
            for (uint32_t blockIndex = 0; blockIndex < folder.blocks; ++blockIndex) {
                const std::size_t base = (std::size_t{folder.avatars[copy]} + blockIndex) * kBlock;
                const std::size_t first = blockIndex * layout.entriesPerBlock;
                const std::size_t last = std::min(children.size(), first + layout.entriesPerBlock);
                // Links count blocks from the start of this copy, so they are the same in each
                // copy. Three blocks have next links 1, 2, 0xFFFFFFFF and previous links
                // 0xFFFFFFFF, 0, 1.
                PutBe32(b, base, blockIndex + 1 < folder.blocks ? blockIndex + 1 : 0xFFFFFFFF);
                PutBe32(b, base + 4, blockIndex > 0 ? blockIndex - 1 : 0xFFFFFFFF);
                PutBe32(b, base + 16, 20);
                // Entries follow the 20-byte header, and nothing checks that they fit. A record
                // takes 68 bytes plus 4 per copy, so 20 entries fit in a block with up to 8 copies
                // each.
                std::size_t at = base + 20;
                for (std::size_t i = first; i < last; ++i) {
                    const OperaNode& child = children[i];
                    const PlacedFolder* sub = child.folder ? placed.at(&child) : nullptr;
                    const std::vector<uint32_t> avatars = sub ? sub->avatars : std::vector<uint32_t>{fileBlocks.at(&child)};
                    uint32_t flags = child.folder ? 0x7 : 0x2;
                    // One bit ends the block and the other ends the folder; the final entry
                    // carries both, making a file's flags 0xC0000002.
                    if (i + 1 == last) flags |= 0x40000000;
                    if (i + 1 == children.size()) flags |= 0x80000000;
                    PutBe32(b, at + kRecordFlags, flags);
                    PutBe32(b, at + 4, id++);
                    std::memcpy(&b[at + 8], child.type.data(), std::min<std::size_t>(4, child.type.size()));
                    PutBe32(b, at + kRecordBlockSize, kBlock);
                    const uint32_t blocks = sub ? sub->blocks : BlocksFor(child.data.size());
                    // A folder's size is counted in whole blocks, a file's in exact bytes.
                    PutBe32(b, at + kRecordByteCount,
                            sub ? static_cast<uint32_t>(blocks * kBlock) : static_cast<uint32_t>(child.data.size()));
                    PutBe32(b, at + kRecordBlockCount, blocks);
                    std::memcpy(&b[at + kRecordName], child.name.data(), std::min<std::size_t>(32, child.name.size()));
                    PutBe32(b, at + kRecordLastAvatar, static_cast<uint32_t>(avatars.size() - 1));
                    for (std::size_t k = 0; k < avatars.size(); ++k) PutBe32(b, at + kRecordAvatars + 4 * k, avatars[k]);
                    if (copy == 0) image.records[Join(folder.path, child.name)] = at;
                    at += kRecordAvatars + 4 * avatars.size();
                }
                // The end of the used bytes is known only now, because record length varies with
                // the number of copies.
                PutBe32(b, base + 12, static_cast<uint32_t>(at - base));
            }
        }
        image.folderBlocks[folder.path] = folder.avatars;
        for (const OperaNode& child : children)
            if (!child.folder) std::copy(child.data.begin(), child.data.end(), b.begin() + std::size_t{fileBlocks.at(&child)} * kBlock);
    }
    return image;
}

// Folders are built with two copies so that each record has a second address slot to redirect.
OperaImage SharedChainImage(int folders, uint32_t chainBlocks) {
    constexpr uint32_t kChainBlock = 20;
    std::vector<OperaNode> root;
    for (int i = 0; i < folders; ++i) root.push_back(OperaNode::Folder("d" + std::to_string(i), {}));
    OperaImage image = BuildOperaImage(root, {2, 20});
    // Addresses count in units of the record's block size, here 20 bytes, so the chain must start
    // on a multiple of 20. One folder gives 6 blocks, or 12288 bytes; the chain then starts at
    // 12300, which is address 615.
    const std::size_t start = (image.bytes.size() + kChainBlock - 1) / kChainBlock * kChainBlock;
    image.bytes.resize((start + std::size_t{chainBlocks} * kChainBlock + kBlock - 1) / kBlock * kBlock, 0);
    for (uint32_t i = 0; i < chainBlocks; ++i) {
        const std::size_t at = start + std::size_t{i} * kChainBlock;
        PutBe32(image.bytes, at, i + 1 < chainBlocks ? i + 1 : 0xFFFFFFFF);
        // Entries begin and end at offset 20, so the block is a bare header.
        PutBe32(image.bytes, at + 12, kChainBlock);
        PutBe32(image.bytes, at + 16, kChainBlock);
    }
    for (int i = 0; i < folders; ++i) {
        // These offsets lie in the root's first copy; its second copy keeps the records as built.
        const std::size_t record = image.records.at("d" + std::to_string(i));
        PutBe32(image.bytes, record + kRecordBlockSize, kChainBlock);
        PutBe32(image.bytes, record + kRecordBlockCount, chainBlocks);
        PutBe32(image.bytes, record + kRecordByteCount, chainBlocks * kChainBlock);
        // A different first address for each folder, while the second is the same for all.
        PutBe32(image.bytes, record + kRecordAvatars, 0x0FFFFFFF - static_cast<uint32_t>(i));
        PutBe32(image.bytes, record + kRecordAvatars + 4, static_cast<uint32_t>(start / kChainBlock));
    }
    // The image has grown, so the label's block count is written again.
    PutBe32(image.bytes, 0x50, static_cast<uint32_t>(image.bytes.size() / kBlock));
    return image;
}

// A trailing partial sector in the input is dropped.
std::vector<uint8_t> RawSectors(const std::vector<uint8_t>& cooked, int64_t firstAddress) {
    const std::size_t sectors = cooked.size() / kBlock;
    std::vector<uint8_t> raw(sectors * 2352, 0);
    // Packs two decimal digits into one byte, 59 becoming 0x59; valid for 0 to 99.
    const auto bcd = [](int64_t v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); };
    for (std::size_t i = 0; i < sectors; ++i) {
        uint8_t* s = raw.data() + i * 2352;
        s[0] = 0;
        std::memset(s + 1, 0xFF, 10);
        s[11] = 0;
        // Disc time starts 150 sectors, or two seconds, before address 0, at 75 sectors a second.
        // Address 16 gives 166, written as 00 02 16.
        const int64_t address = firstAddress + static_cast<int64_t>(i) + 150;
        s[12] = bcd(address / 75 / 60);
        s[13] = bcd(address / 75 % 60);
        s[14] = bcd(address % 75);
        s[15] = 1;
        std::memcpy(s + 16, cooked.data() + i * kBlock, kBlock);
    }
    return raw;
}

std::vector<uint8_t> AudioSectors(std::size_t sectors, uint32_t seed) {
    std::vector<uint8_t> audio(sectors * 2352);
    uint32_t state = seed;
    for (uint8_t& byte : audio) {
        // Unsigned arithmetic wraps, so a seed gives the same bytes everywhere. The top byte is
        // taken because the low bits of such a generator repeat quickly.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return audio;
}

std::string SampleDiscPath(const std::string& name) {
    // The "disc" folder sits beside the samples folder: "a/samples" leads to "a/disc". A trailing
    // slash would make parent_path strip only the slash.
    const std::filesystem::path path = std::filesystem::path(TARNWICK_SAMPLES_DIR).parent_path() / "disc" / name;
    return std::filesystem::exists(path) ? path.string() : std::string();
}

}  // namespace tarnwick::testing
