#pragma once
// Small 3DO disc images made by the tests: a tree of folders and files laid out as the
// console's file system stores it, with the places of its records and folders, so that a
// test can damage exactly one field.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarnwick::testing {

struct OperaNode {
    std::string name;  // stored as it is, cut at 32 bytes
    bool folder = false;
    std::vector<uint8_t> data;
    std::vector<OperaNode> children;
    std::string type;  // up to four characters; folders get "*dir"

    static OperaNode File(std::string name, std::vector<uint8_t> data, std::string type = "");
    static OperaNode Folder(std::string name, std::vector<OperaNode> children);
};

struct OperaLayout {
    int folderAvatars = 1;            // copies of every folder, the root's included
    std::size_t entriesPerBlock = 20;  // fewer chain a folder over more blocks
};

struct OperaImage {
    std::vector<uint8_t> bytes;  // 2048-byte sectors
    // Byte offset of each entry's record in the first copy of its folder, by path.
    std::map<std::string, std::size_t> records;
    // First block of each copy of each folder, by path ("" for the root).
    std::map<std::string, std::vector<uint32_t>> folderBlocks;
};

OperaImage BuildOperaImage(const std::vector<OperaNode>& root, const OperaLayout& layout = {});

// Offsets inside a record.
constexpr std::size_t kRecordFlags = 0, kRecordBlockSize = 12, kRecordByteCount = 16, kRecordBlockCount = 20,
                      kRecordName = 32, kRecordLastAvatar = 64, kRecordAvatars = 68;

// A root of `folders` folders "d0", "d1", ... whose first copies lie past the end and whose
// second copies are all one chain of `chainBlocks` empty 20-byte blocks at the image's end.
OperaImage SharedChainImage(int folders, uint32_t chainBlocks);

void PutBe32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value);

// The same sectors as raw 2352-byte Mode 1 sectors (sync, header with the address from
// `firstAddress`, user data, zeroed error codes).
std::vector<uint8_t> RawSectors(const std::vector<uint8_t>& cooked, int64_t firstAddress = 0);

// `sectors` raw sectors of CD audio: a pattern that differs in every byte pair.
std::vector<uint8_t> AudioSectors(std::size_t sectors, uint32_t seed);

// The files of the sample disc, and its listing made by a peer tool; "" when missing.
std::string SampleDiscPath(const std::string& name);

}  // namespace tarnwick::testing
