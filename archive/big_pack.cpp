/*
 * Builds a BIG archive from a header file and the numbered member files beside it. PackBig finds
 * and checks the header, then sets each member's old table entry against the present size of its
 * file. If the old layout still fits, the table is written as it was; if not, new sizes and
 * offsets are patched into the header bytes in memory. Only then is the output created and filled
 * from front to back: header, zeros for gaps, members, commit. The layout test, the new layout and
 * the writing all follow one order, that of the old offsets.
 */
#include "archive/big_pack.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <vector>

#include "archive/big_listing.h"
#include "archive/file_name.h"
#include "core/bytes.h"
#include "core/file.h"
#include "core/file_identity.h"
#include "core/folder_space.h"
#include "core/output_file.h"

namespace tarnwick {
namespace {

constexpr uint32_t kHeaderLead = 16;  // count and zero field
constexpr uint32_t kEntryBytes = 12;
constexpr uint32_t kMostAlignment = 2048;
// The highest count whose header size still fits in 32 bits, 357913939. It also fits a signed
// 32-bit number, which the casts for PadNumber rely on.
constexpr uint32_t kMostMembers = (UINT32_MAX - kHeaderLead) / kEntryBytes;

// The first three fields are the words of the table and are overwritten when the layout changes.
// The size found on the disk is kept apart in 64 bits, so that a file past 4 GiB is noticed and
// not cut to a smaller number.
struct Member {
    uint32_t id = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
    std::string path;
    uint64_t newSize = 0;
};

// A file of the folder by its own entry: a link would pack whatever it leads to, inside the
// folder or not, and a FIFO or device never ends.
Result<uint64_t> PlainFileSize(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return SystemError(ErrorCode::CannotOpen, errno).InFile(path);
    if (S_ISLNK(st.st_mode)) return MakeError(ErrorCode::Refused, "a link is not packed").InFile(path);
    if (!S_ISREG(st.st_mode)) return MakeError(ErrorCode::BadData, "not a file").InFile(path);
    return static_cast<uint64_t>(st.st_size);
}

// The one NAME.bigh of the folder: the one named after the folder's "ext_NAME" when it is
// there, else the only one.
Result<std::string> FindHeaderFile(const std::string& folder) {
    // A closing '/' is dropped first, since ExtractFileName would find an empty name after it.
    const std::string name = ExtractFileName(folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder);
    if (name.rfind("ext_", 0) == 0) {
        // Extraction puts "a.big" into "ext_a.big" with the header "a.big.bigh", so cutting the
        // first four letters leads back to that name.
        const std::string named = JoinPath(folder, name.substr(4) + ".bigh");
        struct stat st;
        // Only its presence counts here. ReadHeader judges what it is, so a link under this name
        // is refused and not passed over for another header.
        if (::lstat(named.c_str(), &st) == 0) return named;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return SystemError(ErrorCode::CannotOpen, errno).InFile(folder);
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string file = entry->d_name;
        // The length test leaves out a file called just ".bigh", which has no NAME.
        if (file.size() > 5 && file.compare(file.size() - 5, 5, ".bigh") == 0) found.push_back(file);
    }
    ::closedir(dir);
    if (found.size() != 1)
        return MakeError(ErrorCode::BadData, found.empty() ? "no archive header (NAME.bigh) in the folder"
                                                           : "more than one archive header (NAME.bigh) in the folder")
            .InFile(folder);
    return JoinPath(folder, found.front());
}

Result<std::vector<uint8_t>> ReadHeader(const std::string& path) {
    // Tested before opening, because opening a FIFO to read would wait for a writer.
    if (Result<uint64_t> plain = PlainFileSize(path); !plain) return std::move(plain).error();
    File file = File::OpenRead(path);
    if (!file.IsOpen()) return SystemError(ErrorCode::CannotOpen, errno).InFile(path);
    uint8_t lead[kHeaderLead];
    if (file.Read(lead, kHeaderLead) != kHeaderLead)
        return MakeError(ErrorCode::BadData, "too short for an archive header").InFile(path);
    const auto count = static_cast<uint32_t>(ReadBE32(lead));
    if (count == 0 || count > kMostMembers || std::any_of(lead + 4, lead + kHeaderLead, [](uint8_t b) { return b != 0; }))
        return MakeError(ErrorCode::BadData, "not an archive header").InFile(path);
    const uint64_t size = kHeaderLead + uint64_t{count} * kEntryBytes;
    // The length must match exactly: three members make 16 + 3 * 12 = 52 bytes, no more and no
    // less.
    if (file.Size() != static_cast<int64_t>(size))
        return MakeError(ErrorCode::BadData, "the header of " + std::to_string(count) + " members should be " +
                                                 std::to_string(size) + " bytes long")
            .InFile(path);
    std::vector<uint8_t> header(lead, lead + kHeaderLead);
    header.resize(static_cast<std::size_t>(size));
    // A read that merely comes up short need not set errno, so EIO is reported when it is zero.
    if (file.Read(header.data() + kHeaderLead, header.size() - kHeaderLead) != static_cast<int64_t>(header.size() - kHeaderLead))
        return SystemError(ErrorCode::CannotOpen, errno ? errno : EIO).InFile(path);
    return header;
}

// AlignUp(100, 16) is 112, and a multiple stays as it is. The alignment must not be 0.
uint64_t AlignUp(uint64_t at, uint32_t alignment) { return (at + alignment - 1) / alignment * alignment; }

// Members in the order of their offsets, each entirely after the header and the one before.
bool Disjoint(const std::vector<Member>& members, const std::vector<std::size_t>& order, uint64_t headerSize) {
    uint64_t end = headerSize;
    for (const std::size_t i : order) {
        if (members[i].size == 0) continue;
        // Members may touch: one that starts exactly at the end of the last is accepted.
        if (members[i].offset < end) return false;
        end = uint64_t{members[i].offset} + members[i].size;
    }
    return true;
}

Status WriteZeros(OutputFile& out, uint64_t count) {
    static const uint8_t zeros[4096] = {};
    for (; count > 0;) {
        // A gap of 10000 bytes goes out as 4096, 4096 and 1808.
        const auto n = static_cast<std::size_t>(std::min<uint64_t>(count, sizeof zeros));
        if (Status written = out.Write(zeros, n); !written) return written;
        count -= n;
    }
    return {};
}

}  // namespace

Result<PackReport> PackBig(const std::string& folder, const std::string& target) {
    Result<std::string> headerPath = FindHeaderFile(folder);
    if (!headerPath) return std::move(headerPath).error();
    Result<std::vector<uint8_t>> header = ReadHeader(*headerPath);
    if (!header) return std::move(header).error();
    const auto count = static_cast<uint32_t>(ReadBE32(header->data()));
    const uint64_t headerSize = header->size();

    InputIdentities inputs;
    inputs.Add(*headerPath);
    std::vector<Member> members(count);
    bool sameSizes = true;
    for (uint32_t k = 0; k < count; ++k) {
        Member& m = members[k];
        const uint8_t* entry = header->data() + kHeaderLead + uint64_t{k} * kEntryBytes;
        m.id = static_cast<uint32_t>(ReadBE32(entry));
        m.size = static_cast<uint32_t>(ReadBE32(entry + 4));
        m.offset = static_cast<uint32_t>(ReadBE32(entry + 8));
        m.path = JoinPath(folder, PadNumber(static_cast<int32_t>(k), static_cast<int32_t>(count)) + ".big");
        Result<uint64_t> size = PlainFileSize(m.path);
        if (!size) return std::move(size).error();
        m.newSize = *size;
        // Once false it stays false, but the loop goes on, because the sizes and inputs of the
        // remaining members are still needed.
        sameSizes = sameSizes && m.newSize == m.size;
        inputs.Add(m.path);
    }
    // This waits until every member file is among the inputs and comes before the output is
    // created, so the target cannot replace something that is about to be read.
    if (Status allowed = inputs.CheckTarget(target); !allowed) return std::move(allowed).error();

    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable, so members with the same offset, such as an empty one and its successor, keep their
    // table order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return members[a].offset < members[b].offset; });
    PackReport report;
    report.members = count;
    // Equal sizes alone are not enough: a table whose members overlap each other or the header is
    // laid out anew.
    report.keptLayout = sameSizes && Disjoint(members, order, headerSize);
    if (!report.keptLayout) {
        uint32_t alignment = kMostAlignment;
        // An offset and its negation share only the lowest set bit, the largest power of two that
        // divides it. Offsets 6144 and 6400 give 2048 and 256, so 256 is used; as these are powers
        // of two, the smallest divides all the offsets. Offset 0 has no set bit and counts as the
        // upper limit.
        for (const Member& m : members)
            if (m.size > 0) alignment = std::min(alignment, m.offset == 0 ? kMostAlignment : m.offset & (~m.offset + 1));
        uint64_t at = headerSize;
        for (const std::size_t i : order) {
            Member& m = members[i];
            at = AlignUp(at, alignment);
            // Tested in 64 bits before the casts below would cut the values.
            if (at + m.newSize > UINT32_MAX)
                return MakeError(ErrorCode::TooLarge, "the archive would pass the 4 GiB its offsets can reach").InFile(target);
            m.offset = static_cast<uint32_t>(at);
            m.size = static_cast<uint32_t>(m.newSize);
            at += m.newSize;
            // Members are placed in offset order, but i is the table index, so each entry keeps
            // its place and its header ID.
            uint8_t* entry = header->data() + kHeaderLead + uint64_t{i} * kEntryBytes;
            PutBE32(entry + 4, m.size);
            PutBE32(entry + 8, m.offset);
        }
    }

    // The gaps between kept members come back as zeros: a header of a few bytes can ask for
    // gigabytes of them.
    uint64_t bytes = headerSize;
    // The furthest end, not the sum of the sizes, so that gaps count towards the space needed.
    for (const Member& m : members)
        if (m.size > 0) bytes = std::max(bytes, uint64_t{m.offset} + m.size);
    Result<OutputFile> out = OutputFile::Create(target, Naming::ByUser);
    if (!out) return std::move(out).error();
    if (!out->writesThrough()) {
        const std::string targetFolder = ExtractFileDir(target);
        if (Status space = CheckFreeSpace(targetFolder.empty() ? "." : targetFolder, bytes, 1); !space)
            return std::move(space).error();
    }
    if (Status written = out->Write(header->data(), header->size()); !written) return std::move(written).error();
    uint64_t at = headerSize;
    for (const std::size_t i : order) {
        const Member& m = members[i];
        if (m.size == 0) continue;
        // The difference cannot go below zero: Disjoint has vouched for a kept layout, and in a
        // new one the offsets only rise.
        if (Status gap = WriteZeros(*out, m.offset - at); !gap) return std::move(gap).error();
        File in = File::OpenRead(m.path);
        if (!in.IsOpen()) return SystemError(ErrorCode::CannotOpen, errno).InFile(m.path);
        Result<int64_t> copied = out->CopyFrom(in.fd(), 0, m.size);
        if (!copied) return std::move(copied).error().InFile(m.path);
        // The header with this size is already written, so a file that has since become shorter
        // cannot be packed. Returning here skips the commit.
        if (*copied != m.size) return MakeError(ErrorCode::BadData, "the file changed while it was read").InFile(m.path);
        at = uint64_t{m.offset} + m.size;
    }
    if (Status committed = out->Commit(); !committed) return std::move(committed).error();
    report.bytes = bytes;
    return report;
}

}  // namespace tarnwick
