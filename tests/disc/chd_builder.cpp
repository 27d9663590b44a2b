/*
 * Builds a CHD version 5 image in one growing byte vector: header, chained track metadata, hunk
 * data, then the coded map. The header starts as zeros, and its offsets are patched in once the
 * later parts have their place. Hunk bytes are stored as they truly are, while the lengths, CRCs
 * and first offset a test falsifies go into the map alone. The map's CRC is taken after that, so
 * it agrees with the false values and a reader must find them by other means. The functions at the
 * end find sample files, run chdman and write track lines.
 */
#include "disc/chd_builder.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "disc/chd_crc16.h"

namespace tarnwick::testing {
namespace {

constexpr uint32_t kFrame = 2448, kSector = 2352, kSubcode = 96;

// Writes the low bytes of value, most significant first, over bytes that must already exist;
// higher bytes are dropped. The value 124 in 4 bytes becomes 00 00 00 7C.
void PutBE(std::vector<uint8_t>& out, std::size_t at, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, value >>= 8) out[at + i] = static_cast<uint8_t>(value);
}

void AppendBE(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    out.resize(out.size() + bytes);
    PutBE(out, out.size() - bytes, value, bytes);
}

std::vector<uint8_t> Deflate(const uint8_t* data, std::size_t size) {
    z_stream z{};
    // Negative window bits give a raw deflate stream, without zlib's header and checksum. The
    // buffer sized by deflateBound lets one Z_FINISH call complete it.
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
    std::vector<uint8_t> out(deflateBound(&z, size));
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::vector<uint8_t> Zstd(const uint8_t* data, std::size_t size) {
    std::vector<uint8_t> out(ZSTD_compressBound(size));
    const std::size_t n = ZSTD_compress(out.data(), out.size(), data, size, 19);
    if (ZSTD_isError(n)) throw std::runtime_error("zstd");
    out.resize(n);
    return out;
}

// Packs values most significant bit first across byte borders: 1 and then 4, in 4 bits each, give
// the byte 0x14. Unused bits of the last byte stay zero.
class BitWriter {
public:
    void Write(uint64_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (count_ % 8 == 0) bytes_.push_back(0);
            if (value >> i & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (count_ % 8));
            ++count_;
        }
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    uint64_t count_ = 0;
};

// The width needed to hold a value: 5 needs 3 bits, and 0 needs none, so a field whose largest
// value is 0 takes no room in the map.
int BitsFor(uint64_t value) {
    int bits = 0;
    for (; value; value >>= 1) ++bits;
    return bits;
}

}  // namespace

std::vector<uint8_t> CompressCdHunk(const uint8_t* frames, uint32_t frameCount, bool zstd, bool leaveOutParity) {
    std::vector<uint8_t> sectors(std::size_t{frameCount} * kSector), subcode(std::size_t{frameCount} * kSubcode);
    // The limit is on the hunk's uncompressed size, subcode included: 26 frames are 63648 bytes
    // and take 2 length bytes, 27 are 66096 and take 3.
    const int lengthBytes = frameCount * kFrame < 65536 ? 2 : 3;
    std::vector<uint8_t> out((frameCount + 7) / 8 + lengthBytes);
    for (uint32_t f = 0; f < frameCount; ++f) {
        uint8_t* sector = sectors.data() + std::size_t{f} * kSector;
        std::memcpy(sector, frames + std::size_t{f} * kFrame, kSector);
        std::memcpy(subcode.data() + std::size_t{f} * kSubcode, frames + std::size_t{f} * kFrame + kSector, kSubcode);
        if (leaveOutParity) {
            // One bit per frame, lowest bit first: frame 9 sets bit 1 of byte 1.
            out[f / 8] |= static_cast<uint8_t>(1 << (f % 8));
            std::memset(sector, 0, 12);
            // The parity is the last 276 bytes, after sync, header, 2048 data bytes, checksum and
            // 8 reserved bytes.
            std::memset(sector + 2076, 0, 2352 - 2076);
        }
    }
    const std::vector<uint8_t> base = zstd ? Zstd(sectors.data(), sectors.size()) : Deflate(sectors.data(), sectors.size());
    const std::vector<uint8_t> sub = zstd ? Zstd(subcode.data(), subcode.size()) : Deflate(subcode.data(), subcode.size());
    // Only the sector part's length is stored; the subcode part is whatever remains of the hunk.
    PutBE(out, (frameCount + 7) / 8, base.size(), lengthBytes);
    out.insert(out.end(), base.begin(), base.end());
    out.insert(out.end(), sub.begin(), sub.end());
    return out;
}

ChdBuilt BuildChd(const ChdBuild& build) {
    const uint32_t hunkBytes = build.framesPerHunk * kFrame;
    const uint32_t hunkCount = static_cast<uint32_t>((build.frames.size() + hunkBytes - 1) / hunkBytes);
    std::vector<uint8_t> padded = build.frames;
    padded.resize(std::size_t{hunkCount} * hunkBytes);

    ChdBuilt built;
    std::vector<uint8_t>& out = built.bytes;
    out.resize(124);
    std::memcpy(out.data(), "MComprHD", 8);
    PutBE(out, 8, 124, 4);
    PutBE(out, 12, 5, 4);
    // A hunk's kind in the map is an index into this codec list, so 0 is cdzl and 1 is cdzs.
    std::memcpy(out.data() + 16, "cdzlcdzs", 8);
    PutBE(out, 32, build.frames.size(), 8);
    PutBE(out, 56, hunkBytes, 4);
    PutBE(out, 60, kFrame, 4);

    // Metadata: each line with its terminating NUL, chained in order.
    built.metadataOffset = build.trackLines.empty() ? 0 : out.size();
    PutBE(out, 48, built.metadataOffset, 8);
    for (std::size_t i = 0; i < build.trackLines.size(); ++i) {
        const std::string& line = build.trackLines[i];
        const std::size_t at = out.size();
        out.insert(out.end(), {'C', 'H', 'T', static_cast<uint8_t>(build.olderTrackTag ? 'R' : '2'), 0x01});
        AppendBE(out, line.size() + 1, 3);
        // The offset of the next entry stays 0 for the last one, which ends the chain. For the
        // others it is patched below, once this entry's end is known.
        AppendBE(out, 0, 8);
        out.insert(out.end(), line.begin(), line.end());
        out.push_back(0);
        if (i + 1 < build.trackLines.size()) PutBE(out, at + 8, out.size(), 8);
    }

    struct Entry {
        uint8_t kind;
        uint32_t length;
        uint64_t offset;
        uint16_t crc;
    };
    std::vector<Entry> entries;
    const uint64_t firstOffset = out.size();
    for (uint32_t h = 0; h < hunkCount; ++h) {
        static const ChdBuildHunk kDeflated;
        const ChdBuildHunk& wanted = h < build.hunks.size() ? build.hunks[h] : kDeflated;
        const uint8_t* frames = padded.data() + std::size_t{h} * hunkBytes;
        Entry entry{};
        entry.crc = ChdCrc16(frames, hunkBytes);
        if (wanted.kind == ChdBuildHunk::Copy) {
            // A copy stores no bytes and has no CRC; its offset field holds a hunk number, not a
            // file position.
            entry = {5, 0, wanted.copyOf, 0};
        } else if (wanted.kind == ChdBuildHunk::Plain) {
            entry.kind = 4;
            entry.length = hunkBytes;
            out.insert(out.end(), frames, frames + hunkBytes);
        } else {
            const bool zstd = wanted.kind == ChdBuildHunk::Zstd;
            const std::vector<uint8_t> data = CompressCdHunk(frames, build.framesPerHunk, zstd, build.leaveOutParity);
            entry.kind = zstd ? 1 : 0;
            entry.length = static_cast<uint32_t>(data.size());
            out.insert(out.end(), data.begin(), data.end());
        }
        // Applied after the true bytes are stored. A false length also shifts the offsets worked
        // out below for the compressed and plain hunks that follow.
        if (wanted.claimedLength) entry.length = *wanted.claimedLength;
        if (wanted.claimedCrc) entry.crc = *wanted.claimedCrc;
        entries.push_back(entry);
    }

    // The map: every kind coded in 4 bits (a Huffman table of 16 codes of length 4), then
    // the lengths, CRCs and copied hunks; its CRC covers the 12-byte entries it stands for.
    // The map places each stored hunk right after the one before, by the lengths it states.
    uint64_t offset = build.firstOffset.value_or(firstOffset);
    for (Entry& e : entries)
        if (e.kind != 5) {
            e.offset = offset;
            offset += e.kind == 4 ? hunkBytes : e.length;
        }
    uint32_t maxLength = 0, maxCopy = 0;
    uint16_t crc = 0xFFFF;
    for (const Entry& e : entries) {
        if (e.kind == 5) maxCopy = std::max<uint32_t>(maxCopy, static_cast<uint32_t>(e.offset));
        if (e.kind < 4) maxLength = std::max(maxLength, e.length);
        std::vector<uint8_t> raw(12);
        raw[0] = e.kind;
        PutBE(raw, 1, e.kind == 4 ? hunkBytes : e.length, 3);
        PutBE(raw, 4, e.offset, 6);
        PutBE(raw, 10, e.crc, 2);
        crc = ChdCrc16(raw.data(), raw.size(), crc);
    }
    // The widths follow the largest values, false ones included: a claimed length of 1 << 20 needs
    // 21 bits.
    const int lengthBits = BitsFor(maxLength), copyBits = BitsFor(maxCopy);
    BitWriter bits;
    // The table is run-length coded: 1 announces a run, 4 is the code length, and 13 means 16
    // repeats, as the count is stored less 3. With 16 codes of equal length each code equals its
    // kind, so kinds are written directly.
    bits.Write(1, 4);
    bits.Write(4, 4);
    bits.Write(13, 4);
    for (const Entry& e : entries) bits.Write(e.kind, 4);
    // A compressed hunk has a length and a CRC, a plain one only a CRC since its length is the
    // hunk size, and a copy only its hunk number.
    for (const Entry& e : entries) {
        if (e.kind < 4) bits.Write(e.length, lengthBits);
        if (e.kind <= 4) bits.Write(e.crc, 16);
        if (e.kind == 5) bits.Write(e.offset, copyBits);
    }
    built.mapOffset = out.size();
    PutBE(out, 40, built.mapOffset, 8);
    AppendBE(out, bits.Bytes().size(), 4);
    AppendBE(out, build.firstOffset.value_or(firstOffset), 6);
    AppendBE(out, crc, 2);
    out.insert(out.end(), {static_cast<uint8_t>(lengthBits), static_cast<uint8_t>(copyBits), 0, 0});
    out.insert(out.end(), bits.Bytes().begin(), bits.Bytes().end());
    return built;
}

std::string DiscSamplePath(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(TARNWICK_SAMPLES_DIR).parent_path() / "disc" / name;
    return std::filesystem::exists(path) ? path.string() : std::string();
}

bool HaveChdman() { return std::system("command -v chdman >/dev/null 2>&1") == 0; }

bool Chdman(const std::string& arguments) {
    // The shell splits and expands the arguments, so callers must quote paths themselves.
    return std::system(("chdman " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

std::string TrackLine(int number, const std::string& type, uint32_t frames, uint32_t pregap,
                      const std::string& pregapType) {
    return "TRACK:" + std::to_string(number) + " TYPE:" + type + " SUBTYPE:NONE FRAMES:" + std::to_string(frames) +
           " PREGAP:" + std::to_string(pregap) + " PGTYPE:" + pregapType + " PGSUB:NONE POSTGAP:0";
}

}  // namespace tarnwick::testing
