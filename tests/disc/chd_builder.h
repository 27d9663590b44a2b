#pragma once
// CHD version 5 CD images made in memory, as chdman lays them out (header, track metadata,
// hunks, coded map), with each hunk kept as the test asks and, where a test needs one, a
// lie told in the map or the header.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::testing {

struct ChdBuildHunk {
    enum Kind { Zlib, Zstd, Plain, Copy } kind = Zlib;
    uint32_t copyOf = 0;                      // for Copy
    std::optional<uint32_t> claimedLength{};  // what the map says instead of the true length
    std::optional<uint16_t> claimedCrc{};    // what the map says instead of the true CRC
};

struct ChdBuild {
    uint32_t framesPerHunk = 8;
    std::vector<uint8_t> frames;              // whole CD frames of 2448 bytes
    std::vector<std::string> trackLines;      // one CHT2 text per track
    bool olderTrackTag = false;               // tag them CHTR, as CHDs before pregaps were
    std::vector<ChdBuildHunk> hunks;          // per hunk; hunks past the list are Zlib
    bool leaveOutParity = false;              // mark every frame's sync and parity as left out
    std::optional<uint64_t> firstOffset;      // of the hunk data, in the map's header
};

struct ChdBuilt {
    std::vector<uint8_t> bytes;
    uint64_t mapOffset = 0;
    uint64_t metadataOffset = 0;
};

ChdBuilt BuildChd(const ChdBuild& build);

// One hunk of whole frames in a CD codec's form: the left-out bitmap, the sector parts'
// length (3 bytes from 64 KiB on), the sector parts and the subcode parts, each compressed with deflate or zstd.
// With `leaveOutParity` each frame is marked and its sync and parity are zeroed first.
std::vector<uint8_t> CompressCdHunk(const uint8_t* frames, uint32_t frameCount, bool zstd, bool leaveOutParity);

// The path of a file of the sample disc (../shared/disc), or "" when it is not there.
std::string DiscSamplePath(const std::string& name);

bool HaveChdman();
// Runs chdman with these arguments, its output silenced; whether it succeeded.
bool Chdman(const std::string& arguments);

// A track line as chdman writes it.
std::string TrackLine(int number, const std::string& type, uint32_t frames, uint32_t pregap = 0,
                      const std::string& pregapType = "MODE1");

}  // namespace tarnwick::testing
