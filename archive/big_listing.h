#pragma once
// BIG archives: probing a file and listing its header and members.
//
// Layout (big-endian): member count N, twelve zero bytes, then N entries of
// header ID, size and offset. No names are stored; members are named by index.

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/byte_source.h"

namespace tarnwick {

// One entry of a listing as the caller sees it; names are made on demand from the index.
struct BigEntry {
    enum class Kind { Header, Member };  // the archive's header, or one of its members
    uint32_t offset = 0;  // absolute position of the first byte in the archive file
    uint32_t size = 0;
    Kind kind = Kind::Header;
};

// The listing of one archive, owned by whoever probed it. Entry 0 is the header, entry
// k + 1 is member k. Each member costs 12 bytes: its three table words.
class BigListing {
public:
    // Lists the archive at `path`. NotThisKind when the file is not a BIG archive.
    static Result<BigListing> Open(const std::string& path);
    // Lists the archive `source` holds, named by the last part of its name.
    static Result<BigListing> Open(ByteSource& source);
    // Lists the archive at `start` of `source`; `archiveName` names the header entry.
    static Result<BigListing> Parse(ByteSource& source, uint32_t start, std::string archiveName);
    // The member count of a valid archive, checked entry by entry without keeping any.
    static Result<uint32_t> CountMembers(ByteSource& source);

    int32_t Count() const { return static_cast<int32_t>(members_.size()) + 1; }
    const std::string& archiveName() const { return archiveName_; }

    // 0 <= i < Count().
    BigEntry Entry(int32_t i) const;
    std::string Name(int32_t i) const;
    std::string Description(int32_t i) const;
    uint32_t HeaderId(int32_t i) const { return i == 0 ? 0 : members_[static_cast<std::size_t>(i) - 1].id; }

    // Bytes that extracting every entry writes.
    uint64_t TotalBytes() const;
    // Refused when two non-empty members share a byte: a small archive could otherwise
    // make the same bytes into files without end.
    Status CheckNoOverlap() const;

private:
    struct Member {
        uint32_t id;
        uint32_t size;
        uint32_t offset;
    };
    std::string archiveName_;
    uint32_t start_ = 0;
    uint32_t headerSize_ = 0;
    std::vector<Member> members_;
};

// `index` left-padded with '0' to the width of `total`'s decimal form.
std::string PadNumber(int32_t index, int32_t total);

// Eight upper-case hexadecimal digits.
std::string Hex8(uint32_t value);

}  // namespace tarnwick
