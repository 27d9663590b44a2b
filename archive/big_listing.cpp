/*
 * Recognises a BIG archive and turns its table into a listing. ReadHead tests the fixed lead and
 * yields the member count; ReadTable then tests the entries one after another and passes each to a
 * callback, which Parse uses to keep them and CountMembers leaves empty. The finished listing
 * answers from memory, without going back to the source, and makes names and descriptions from the
 * index. Indexes given to its methods count the header as 0, while the member vector starts at
 * member 0, hence the shifts by one.
 */
#include "archive/big_listing.h"

#include <algorithm>
#include <new>
#include <numeric>

#include "archive/file_name.h"
#include "core/bytes.h"

namespace tarnwick {

namespace {

// Signed 64-bit, so that multiplying it by a 32-bit count cannot wrap.
constexpr int64_t kEntryBytes = 12;
constexpr int64_t kHeadBytes = 16;
// Table entries fetched per read; the entries are still taken strictly in file order.
constexpr uint32_t kEntriesPerRead = 512;

// Why the file is no archive stays the caller's concern: every such file is told alike.
Error NotAnArchive() { return MakeError(ErrorCode::NotThisKind, "not a BIG archive"); }

// Whether all `count` bytes at `offset` were read; a source that cannot be read is told
// as such, not as a file of another kind.
Result<bool> ReadWhole(ByteSource& source, int64_t offset, uint8_t* out, std::size_t count) {
    Result<std::size_t> got = source.ReadAt(offset, out, count);
    if (!got) return std::move(got).error();
    // A short read is a plain false, which the callers turn into "not a BIG archive"; only a
    // failing source is an error.
    return *got == count;
}

// Reads the count and zero field; the count when the header can hold that many entries.
Result<uint32_t> ReadHead(ByteSource& source, uint32_t start) {
    uint8_t head[kHeadBytes];
    Result<bool> read = ReadWhole(source, start, head, kHeadBytes);
    if (!read) return std::move(read).error();
    if (!*read) return NotAnArchive();
    const auto count = static_cast<uint32_t>(ReadBE32(head));
    if (count == 0) return NotAnArchive();
    // A count of 100 needs 1216 bytes. Testing this first turns most files of other kinds away
    // before any of the table is read.
    if (count * kEntryBytes + kHeadBytes > source.Size()) return NotAnArchive();
    // The listing numbers count + 1 entries in a signed 32-bit count.
    if (count >= static_cast<uint32_t>(INT32_MAX)) return NotAnArchive();
    if (std::any_of(head + 4, head + kHeadBytes, [](uint8_t b) { return b != 0; })) return NotAnArchive();
    return count;
}

// Calls take(index, id, size, offset) for each table entry in file order once it passed
// its test; an error as soon as one does not.
template <typename Take>
Status ReadTable(ByteSource& source, uint32_t start, uint32_t count, Take take) {
    const int64_t fileSize = source.Size();
    uint8_t table[kEntriesPerRead * kEntryBytes];
    for (uint32_t i = 0; i < count;) {
        // A table of 1000 entries is read as 512 and then 488.
        const uint32_t batch = std::min(count - i, kEntriesPerRead);
        Result<bool> read = ReadWhole(source, start + kHeadBytes + int64_t{i} * kEntryBytes, table, batch * kEntryBytes);
        if (!read) return std::move(read).error();
        if (!*read) return NotAnArchive();
        // Here i advances along with k, which is why the outer loop has no step of its own.
        for (uint32_t k = 0; k < batch; ++k, ++i) {
            const uint8_t* entry = table + k * kEntryBytes;
            const auto id = static_cast<uint32_t>(ReadBE32(entry));
            const auto size = static_cast<uint32_t>(ReadBE32(entry + 4));
            const auto offset = static_cast<uint32_t>(ReadBE32(entry + 8));
            // Both sums are made in 64 bits. An entry ending exactly at the file size passes, and
            // the second test keeps the 32-bit sum passed to the callback from wrapping.
            if (int64_t{offset} + size > fileSize || int64_t{start} + offset > UINT32_MAX)
                return NotAnArchive();
            take(id, size, start + offset);
        }
    }
    return {};
}

}  // namespace

Result<BigListing> BigListing::Open(const std::string& path) {
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    if (!source) return std::move(source).error();
    return Open(**source);
}

Result<BigListing> BigListing::Open(ByteSource& source) {
    auto listing = Parse(source, 0, ExtractFileName(source.Name()));
    // Parse itself puts no file name on its errors, so it is added here.
    if (!listing) return std::move(listing).error().InFile(source.Name());
    return listing;
}

Result<BigListing> BigListing::Parse(ByteSource& source, uint32_t start, std::string archiveName) {
    const Result<uint32_t> count = ReadHead(source, start);
    if (!count) return count.error();
    BigListing listing;
    listing.archiveName_ = std::move(archiveName);
    listing.start_ = start;
    listing.headerSize_ = static_cast<uint32_t>(*count * kEntryBytes + kHeadBytes);
    try {
        // Grown as the entries are read, so a count alone claims no memory.
        Status read = ReadTable(source, start, *count, [&](uint32_t id, uint32_t size, uint32_t offset) {
            listing.members_.push_back({id, size, offset});
        });
        if (!read) return std::move(read).error();
    } catch (const std::bad_alloc&) {
        return MakeError(ErrorCode::OutOfMemory, "no memory for the listing of " + std::to_string(*count) + " members");
    }
    return listing;
}

Result<uint32_t> BigListing::CountMembers(ByteSource& source) {
    const Result<uint32_t> count = ReadHead(source, 0);
    if (!count) return count;
    // The empty callback leaves just the tests, the same ones that Parse applies.
    if (Status read = ReadTable(source, 0, *count, [](uint32_t, uint32_t, uint32_t) {}); !read)
        return std::move(read).error();
    return count;
}

BigEntry BigListing::Entry(int32_t i) const {
    if (i == 0) return {start_, headerSize_, BigEntry::Kind::Header};
    const Member& m = members_[static_cast<std::size_t>(i) - 1];
    return {m.offset, m.size, BigEntry::Kind::Member};
}

std::string BigListing::Name(int32_t i) const {
    if (i == 0) return archiveName_ + ".bigh";
    // The width comes from the member count, not from the highest index: ten members are 00.big to
    // 09.big. PackBig looks for its input under names built the same way, so the two must change
    // together.
    return PadNumber(i - 1, static_cast<int32_t>(members_.size())) + ".big";
}

std::string BigListing::Description(int32_t i) const {
    if (i == 0) return "BIG file consist of " + std::to_string(members_.size()) + "files";
    return "Extracted file from BIG archive, N" + std::to_string(i - 1) + ", header ID 0x" + Hex8(HeaderId(i));
}

uint64_t BigListing::TotalBytes() const {
    // Summed in 64 bits, as the sizes together can pass what one 32-bit size holds.
    uint64_t total = headerSize_;
    for (const Member& m : members_) total += m.size;
    return total;
}

Status BigListing::CheckNoOverlap() const {
    std::vector<uint32_t> order;
    try {
        // Reserving for all members up front means that the push_back calls below, which stand
        // outside the try, do not allocate.
        order.reserve(members_.size());
    } catch (const std::bad_alloc&) {
        return MakeError(ErrorCode::OutOfMemory, "no memory to check the members");
    }
    for (uint32_t k = 0; k < members_.size(); ++k)
        if (members_[k].size != 0) order.push_back(k);
    // Equal offsets are ordered by index, so the same archive gives the same message each time.
    std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        return std::pair(members_[a].offset, a) < std::pair(members_[b].offset, b);
    });
    // Comparing neighbours is enough: while each member starts at or after the end of the one
    // before, the ends only grow. A member at 100 with 50 bytes clashes with one at 149 but not
    // with one at 150.
    for (std::size_t j = 1; j < order.size(); ++j) {
        const Member& before = members_[order[j - 1]];
        const Member& after = members_[order[j]];
        if (uint64_t{before.offset} + before.size > after.offset) {
            const uint32_t first = std::min(order[j - 1], order[j]), second = std::max(order[j - 1], order[j]);
            return MakeError(ErrorCode::Refused, "members " + std::to_string(first) + " and " +
                                                     std::to_string(second) + " overlap (possible zip bomb)");
        }
    }
    return {};
}

std::string PadNumber(int32_t index, int32_t total) {
    std::string padded(std::to_string(total).size(), '0');
    const std::string digits = std::to_string(index);
    // An index wider than the total is returned whole; otherwise the subtraction below would wrap.
    // Index 7 of 120 becomes "007".
    if (digits.size() > padded.size()) return digits;
    return padded.replace(padded.size() - digits.size(), digits.size(), digits);
}

std::string Hex8(uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    // Filled from the right, four bits at a time: 0x1A2B becomes "00001A2B".
    for (int d = 0; d < 8; ++d) text[7 - d] = kDigits[(value >> (4 * d)) & 0xF];
    return text;
}

}  // namespace tarnwick
