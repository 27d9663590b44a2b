#pragma once
// SHA-1, which a CHD keeps of its data and of its data with its metadata, and an export
// lists for every file. None of the kept libraries offers it to the library.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnwick {

using Sha1Digest = std::array<uint8_t, 20>;

class Sha1 {
public:
    void Append(const void* data, std::size_t size);
    Sha1Digest Finish();

    static Sha1Digest Of(const void* data, std::size_t size) {
        Sha1 sha;
        sha.Append(data, size);
        return sha.Finish();
    }

private:
    void Block(const uint8_t* block);

    std::array<uint32_t, 5> state_ = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    uint8_t pending_[64] = {};
    std::size_t pendingBytes_ = 0;
    uint64_t totalBytes_ = 0;
};

// Lower-case hexadecimal, as checksum lists write it.
std::string Sha1Hex(const Sha1Digest& digest);

}  // namespace tarnwick
