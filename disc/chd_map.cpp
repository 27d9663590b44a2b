/*
 * Reads and writes the hunk map of a version 5 CHD, compressed or uncompressed. Decoding makes two
 * passes over one bit stream: the first expands the Huffman and run-length coded kinds, the second
 * reads each hunk's fields, finds its offset by adding up lengths and resolves copies. Encoding
 * mirrors this, so code numbering, run limits, starting values and field order have to change on
 * both sides together. A CRC carried over the decoded entries in hunk order lets the decoder
 * confirm the result.
 */
#include "disc/chd_map.h"

#include <algorithm>
#include <array>
#include <string>

#include "disc/chd_crc16.h"

namespace tarnwick {

namespace {

// Hunk kinds as the coded map numbers them; 7 and up exist only in the coded list.
enum Kind : uint8_t {
    // Kinds 0 to 3 double as the header's codec slot number and go into ChdHunk::codec unchanged.
    // The same symbols also carry the 4-bit arguments of runs, so the Huffman code spans 0 to 15
    // though the kinds end at 13.
    kCodec0 = 0,
    kCodec3 = 3,
    kPlain = 4,
    kSelf = 5,
    kParent = 6,
    kRunShort = 7,   // the previous kind 3 + (4 bits) more times
    kRunLong = 8,    // the previous kind 19 + (8 bits) more times
    kSelfSame = 9,   // a copy of the hunk the last copy copied
    kSelfNext = 10,  // a copy of the hunk after that one
    kParentSame = 11,
    kParentLast = 12,
    kParentNext = 13,
};

Error MapError(const std::string& cause) { return MakeError(ErrorCode::BadData, "CHD map: " + cause); }

// Bits taken high bit first; past the end it gives zeros and remembers the overrun.
class BitReader {
public:
    BitReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Five bytes give a 40-bit window, enough for 32 bits starting up to 7 bits into a byte, so
    // callers must not ask for more than 32. At position 11 the window starts at byte 1 and 3 bits
    // are skipped; taking 4 bits then shifts right by 40 - 3 - 4 = 33.
    uint32_t Peek(int bits) const {
        if (bits == 0) return 0;
        const uint64_t byte = position_ >> 3;
        uint64_t window = 0;
        for (uint64_t i = 0; i < 5; ++i) window = window << 8 | (byte + i < size_ ? data_[byte + i] : 0);
        const int skip = static_cast<int>(position_ & 7);
        return static_cast<uint32_t>(window >> (40 - skip - bits)) & static_cast<uint32_t>((uint64_t{1} << bits) - 1);
    }
    void Skip(int bits) { position_ += static_cast<uint64_t>(bits); }
    uint32_t Read(int bits) {
        const uint32_t value = Peek(bits);
        Skip(bits);
        return value;
    }
    // Taking exactly the last bit is no overrun, and peeked bits do not count, so a short code
    // near the end can be looked up with 8 bits though fewer remain. Reads do not fail by
    // themselves; callers have to ask here before accepting the result.
    bool Overran() const { return position_ > uint64_t{size_} * 8; }

private:
    const uint8_t* data_;
    std::size_t size_;
    uint64_t position_ = 0;
};

// The canonical Huffman code of the 16 hunk kinds, codes at most 8 bits long. The code
// lengths come first, 4 bits each, where 1 escapes: 1 1 is a length of 1, 1 L N is
// length L repeated N + 3 times.
class KindCode {
public:
    // Fills the lookup table, or returns false where the lengths give no usable code or the stream
    // ends early. Lengths that are all zero pass and leave a table in which no code matches.
    bool Import(BitReader& bits) {
        std::array<uint8_t, 16> lengths{};
        int filled = 0;
        while (filled < 16) {
            uint32_t length = bits.Read(4);
            int repeat = 1;
            if (length == 1) {
                length = bits.Read(4);
                if (length != 1) repeat = static_cast<int>(bits.Read(4)) + 3;
            }
            // Length 8 is the limit of the table's 8-bit index and of the nine counters below; a
            // run past the 16th kind would write outside the array.
            if (length > 8 || filled + repeat > 16) return false;
            for (; repeat > 0; --repeat) lengths[filled++] = static_cast<uint8_t>(length);
        }
        // Codes are numbered from the longest length up: each length's first code is half
        // of what the longer lengths left over, which must come out even.
        std::array<uint32_t, 9> perLength{}, next{};
        for (uint8_t length : lengths) ++perLength[length];
        uint32_t start = 0;
        // With one length of 1 and two of 2, length 2 gets the codes 00 and 01 and hands down 2 /
        // 2 = 1, so the length 1 code is 1. Length 1 is let off the evenness test because a lone
        // used kind has just one code there.
        for (int length = 8; length > 0; --length) {
            const uint32_t sum = start + perLength[length];
            if (length != 1 && (sum & 1)) return false;
            next[length] = start;
            start = sum >> 1;
        }
        table_.fill(0);
        for (int kind = 0; kind < 16; ++kind) {
            const int length = lengths[kind];
            if (length == 0) continue;
            const uint32_t code = next[length]++;
            // Too many short lengths push a code past its own width: a third code of length 1
            // would be 2, and 2 << 7 lies beyond the table's 256 entries.
            if (code >> length) return false;
            const int shift = 8 - length;
            // Fills each 8-bit value that starts with the code, so one peek finds the kind
            // whatever bits follow: code 01 takes entries 64 to 127. The length in the low bits
            // keeps a filled entry from being 0, even for kind 0.
            for (uint32_t at = code << shift; at < (code + 1) << shift; ++at)
                table_[at] = static_cast<uint8_t>(kind << 4 | length);
        }
        return !bits.Overran();
    }

    // The next kind, or -1 where no code matches.
    int Decode(BitReader& bits) const {
        const uint8_t entry = table_[bits.Peek(8)];
        if (entry == 0) return -1;
        bits.Skip(entry & 15);
        return entry >> 4;
    }

private:
    std::array<uint8_t, 256> table_{};  // kind << 4 | code length, 0 where no code leads
};

// Bits put high bit first.
class BitWriter {
public:
    // The unused low bits of the final byte stay zero. A width of 0 writes nothing, which suits
    // fields whose largest value is 0.
    void Write(uint32_t value, int bits) {
        for (int bit = bits - 1; bit >= 0; --bit) {
            if (used_ == 0) bytes_.push_back(0);
            if (value >> bit & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> used_);
            used_ = (used_ + 1) & 7;
        }
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int used_ = 0;  // bits of the last byte taken
};

constexpr int kMaxCodeLength = 8;

// Huffman code lengths for the kinds' counts, none longer than 8 bits: where the tree grows
// deeper, the counts are halved (each used kind keeping at least 1) and the tree built again.
std::array<uint8_t, 16> CodeLengths(std::array<uint32_t, 16> counts) {
    // Halving with rounding up drives the counts towards 1, and 16 equal counts make a tree only 4
    // deep, so the retries come to an end. Counts of 300 and 3 become 150 and 2.
    for (;;) {
        struct Node {
            uint64_t weight;
            std::vector<int> kinds;
        };
        std::vector<Node> nodes;
        for (int kind = 0; kind < 16; ++kind)
            if (counts[kind] > 0) nodes.push_back({counts[kind], {kind}});
        std::array<uint8_t, 16> lengths{};
        // A lone kind still needs a code of one bit.
        if (nodes.size() == 1) lengths[nodes[0].kinds[0]] = 1;
        while (nodes.size() > 1) {
            // Heaviest first puts the two lightest groups at the back, where they merge; the kinds
            // in the merged group sink one level and their codes grow by a bit. Counts 5, 2 and 1
            // end with lengths 1, 2 and 2.
            std::sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.weight > b.weight; });
            Node low = std::move(nodes.back());
            nodes.pop_back();
            Node& next = nodes.back();
            next.weight += low.weight;
            next.kinds.insert(next.kinds.end(), low.kinds.begin(), low.kinds.end());
            for (int kind : next.kinds) ++lengths[kind];
        }
        if (*std::max_element(lengths.begin(), lengths.end()) <= kMaxCodeLength) return lengths;
        for (uint32_t& count : counts)
            if (count > 0) count = (count + 1) / 2;
    }
}

// The code lengths as the reader's KindCode takes them: 4 bits each, 1 escaped as 1 1, and
// runs of three or more of a length as 1, the length, the run less 3.
void WriteCodeLengths(BitWriter& bits, const std::array<uint8_t, 16>& lengths) {
    // A run is capped at 18 because its 4-bit field holds 0 to 15 for 3 to 18. A length of 1 goes
    // singly, as its escape has no room for a count, and a run of two takes two turns of the loop.
    // Five zeros come out as 1 0 2.
    for (int kind = 0; kind < 16;) {
        const uint8_t length = lengths[kind];
        int run = 1;
        while (kind + run < 16 && lengths[kind + run] == length && run < 18) ++run;
        if (length == 1) {
            bits.Write(1, 4);
            bits.Write(1, 4);
            run = 1;
        } else if (run >= 3) {
            bits.Write(1, 4);
            bits.Write(length, 4);
            bits.Write(static_cast<uint32_t>(run - 3), 4);
        } else {
            bits.Write(length, 4);
            run = 1;
        }
        kind += run;
    }
}

// Canonical codes for the lengths, numbered as KindCode::Import numbers them.
std::array<uint32_t, 16> CanonicalCodes(const std::array<uint8_t, 16>& lengths) {
    std::array<uint32_t, kMaxCodeLength + 1> perLength{}, next{};
    for (uint8_t length : lengths) ++perLength[length];
    // Import's evenness and width tests are absent here, so the lengths must come from
    // CodeLengths, whose tree leaves no gaps. A lone kind gets the one-bit code 0.
    uint32_t start = 0;
    for (int length = kMaxCodeLength; length > 0; --length) {
        next[length] = start;
        start = (start + perLength[length]) >> 1;
    }
    std::array<uint32_t, 16> codes{};
    for (int kind = 0; kind < 16; ++kind)
        if (lengths[kind] > 0) codes[kind] = next[lengths[kind]]++;
    return codes;
}

// The width a field needs for its largest value: 0 gives 0 bits, 5 gives 3, 256 gives 9.
int BitsFor(uint64_t value) {
    int bits = 0;
    for (; value != 0; value >>= 1) ++bits;
    return bits;
}

// The map's CRC runs over each hunk's entry as 12 bytes: its kind, length (3 bytes), offset
// or copied hunk (6 bytes) and CRC; a copy has no length or CRC.
uint16_t EntryCrc(uint16_t crc, uint8_t kind, uint32_t length, uint64_t target, uint16_t hunkCrc) {
    uint8_t raw[12] = {kind};
    for (int k = 0; k < 3; ++k) raw[1 + k] = static_cast<uint8_t>(length >> (16 - 8 * k));
    for (int k = 0; k < 6; ++k) raw[4 + k] = static_cast<uint8_t>(target >> (40 - 8 * k));
    raw[10] = static_cast<uint8_t>(hunkCrc >> 8);
    raw[11] = static_cast<uint8_t>(hunkCrc);
    return ChdCrc16(raw, sizeof raw, crc);
}

Status CheckInFile(const ChdHunk& hunk, uint32_t index, const ChdMapShape& shape) {
    // The offset is tested first so that the subtraction cannot wrap. A hunk ending exactly at the
    // file's end passes.
    if (hunk.offset > shape.fileSize || hunk.length > shape.fileSize - hunk.offset)
        return MapError("hunk " + std::to_string(index) + " lies at bytes " + std::to_string(hunk.offset) + "-" +
                        std::to_string(hunk.offset + hunk.length) + ", past the file's end (" +
                        std::to_string(shape.fileSize) + " bytes)");
    return {};
}

Error NeedsParent(uint32_t index) {
    return MakeError(ErrorCode::Unsupported,
                     "the CHD needs a parent: hunk " + std::to_string(index) + " is kept in another CHD file");
}

}  // namespace

uint32_t ChdMapCodedBytes(const uint8_t* header) { return static_cast<uint32_t>(ReadChdNumber(header, 4)); }

Result<std::vector<ChdHunk>> DecodeChdMap(const uint8_t* bytes, std::size_t size, const ChdMapShape& shape) {
    if (size < kChdMapHeaderBytes) return MapError("its header is cut short");
    const uint64_t firstOffset = ReadChdNumber(bytes + 4, 6);
    const uint16_t mapCrc = static_cast<uint16_t>(ReadChdNumber(bytes + 10, 2));
    const int lengthBits = bytes[12], selfBits = bytes[13];
    // A length has 3 bytes in the CRC's entry, hence 24 bits, and one BitReader read takes at most
    // 32.
    if (lengthBits > 24 || selfBits > 32) return MapError("its field widths are out of range");
    // The length the header claims is cut to the bytes given; a stream that falls short then shows
    // up as an overrun.
    const std::size_t coded = std::min<std::size_t>(ChdMapCodedBytes(bytes), size - kChdMapHeaderBytes);
    BitReader bits(bytes + kChdMapHeaderBytes, coded);

    KindCode code;
    if (!code.Import(bits)) return MapError("its Huffman table is damaged");
    std::vector<uint8_t> kinds(shape.hunkCount);
    // A run repeats the last kind that was not itself a run. Before the first one that is codec 0,
    // so a list may open with a run; EncodeChdMap starts from the same value.
    uint8_t last = kCodec0;
    uint32_t repeats = 0;
    for (uint32_t i = 0; i < shape.hunkCount; ++i) {
        if (repeats > 0) {
            kinds[i] = last;
            --repeats;
            continue;
        }
        const int kind = code.Decode(bits);
        if (kind < 0 || kind > kParentNext) return MapError("hunk " + std::to_string(i) + " has no valid kind");
        if (kind == kRunShort || kind == kRunLong) {
            int a = code.Decode(bits), b = kind == kRunLong ? code.Decode(bits) : 0;
            if (a < 0 || b < 0) return MapError("a run of hunk kinds is damaged");
            // One less than the whole run, since this hunk takes the first repeat. A short run
            // with a = 4 covers 7 hunks, this one and 6 more; a long one with a = 5 and b = 1
            // covers 100, this one and 18 + 80 + 1.
            repeats = kind == kRunShort ? 2 + a : 2 + 16 + (a << 4) + b;
            kinds[i] = last;
        } else {
            kinds[i] = last = static_cast<uint8_t>(kind);
        }
        if (bits.Overran()) return MapError("the list of hunk kinds is cut short");
    }

    std::vector<ChdHunk> hunks(shape.hunkCount);
    uint64_t nextOffset = firstOffset;
    uint32_t lastCopied = 0;
    uint16_t crc = 0xFFFF;
    for (uint32_t i = 0; i < shape.hunkCount; ++i) {
        ChdHunk& hunk = hunks[i];
        hunk.source = i;
        uint8_t kind = kinds[i];
        uint64_t target = 0;
        switch (kind) {
            case kPlain:
            case kCodec0:
            case kCodec0 + 1:
            case kCodec0 + 2:
            case kCodec3:
                // The stream holds no offsets: stored hunks lie back to back from firstOffset, so
                // a wrong length would misplace the hunks after it. A plain hunk codes just its
                // CRC, its length being the hunk size.
                hunk.length = kind == kPlain ? shape.hunkBytes : bits.Read(lengthBits);
                hunk.crc = static_cast<uint16_t>(bits.Read(16));
                hunk.checked = true;
                hunk.offset = target = nextOffset;
                nextOffset += hunk.length;
                if (kind == kPlain) {
                    hunk.store = ChdHunkStore::Plain;
                } else {
                    if (!(shape.codecSlots >> kind & 1))
                        return MapError("hunk " + std::to_string(i) + " names codec slot " + std::to_string(kind) +
                                        ", which the header leaves empty");
                    if (hunk.length > shape.hunkBytes)
                        return MapError("hunk " + std::to_string(i) + " claims " + std::to_string(hunk.length) +
                                        " compressed bytes, more than the hunk holds");
                    hunk.store = ChdHunkStore::Codec;
                    hunk.codec = kind;
                }
                if (Status s = CheckInFile(hunk, i, shape); !s) return std::move(s).error();
                break;
            case kSelf:
            case kSelfSame:
            case kSelfNext:
                // The short forms work from lastCopied, which starts at 0 and is carried from copy
                // to copy.
                if (kind == kSelf) lastCopied = bits.Read(selfBits);
                if (kind == kSelfNext) ++lastCopied;
                // The map's CRC counts the three forms of copy under this one kind.
                kind = kSelf;
                target = lastCopied;
                // Copies only look back, so no chain of copies can loop.
                if (target >= i)
                    return MapError("hunk " + std::to_string(i) + " copies hunk " + std::to_string(target) +
                                    ", which is not an earlier one");
                // The earlier entry is already resolved, so a copy of a copy gets the source,
                // offset and codec of the hunk whose bytes are in the file.
                hunk = hunks[target];
                break;
            default: return NeedsParent(i);
        }
        crc = kind == kSelf ? EntryCrc(crc, kind, 0, target, 0) : EntryCrc(crc, kind, hunks[i].length, target, hunks[i].crc);
    }
    // Reads past the end gave zeros, so a shortage is tested before the CRC and reported as what
    // it is.
    if (bits.Overran()) return MapError("it is cut short");
    if (crc != mapCrc) return MapError("its CRC does not match");
    return hunks;
}

std::vector<uint8_t> EncodeChdMap(const std::vector<ChdHunk>& hunks) {
    // Each hunk's kind, copies told apart by the hunk they copy against the last copy's.
    std::vector<uint8_t> kinds(hunks.size());
    uint32_t lastCopied = 0, maxCopied = 0, maxLength = 0;
    uint64_t firstOffset = 0;
    bool anyStored = false;
    uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < hunks.size(); ++i) {
        const ChdHunk& hunk = hunks[i];
        if (hunk.source != i) {
            // If hunks 5, 6 and 7 copy hunks 2, 3 and 3, they become kSelf with the number 2,
            // kSelfNext and kSelfSame. Only kSelf writes a number, so only it can widen that
            // field.
            kinds[i] = hunk.source == lastCopied ? kSelfSame : hunk.source == lastCopied + 1 ? kSelfNext : kSelf;
            if (kinds[i] == kSelf) maxCopied = std::max(maxCopied, hunk.source);
            lastCopied = hunk.source;
            crc = EntryCrc(crc, kSelf, 0, hunk.source, 0);
            continue;
        }
        kinds[i] = hunk.store == ChdHunkStore::Plain ? uint8_t{kPlain} : hunk.codec;
        maxLength = std::max(maxLength, hunk.length);
        // Just this one offset goes into the map, so stored hunks have to lie in the file in index
        // order without gaps.
        if (!anyStored) firstOffset = hunk.offset;
        anyStored = true;
        crc = EntryCrc(crc, kinds[i], hunk.length, hunk.offset, hunk.crc);
    }

    // Runs of a kind: the kind itself up to twice, else a short or long run of repeats.
    std::vector<uint8_t> coded;
    // 100 repeats become kRunLong, 5, 1, as 100 - 19 = 5 * 16 + 1. 275 become one run of 274 and
    // then the kind itself once.
    auto flush = [&coded](uint8_t kind, uint32_t repeats) {
        while (repeats > 0) {
            if (repeats < 3) {
                coded.push_back(kind);
                --repeats;
            } else if (repeats <= 3 + 15) {
                coded.insert(coded.end(), {kRunShort, static_cast<uint8_t>(repeats - 3)});
                repeats = 0;
            } else {
                const uint32_t run = std::min<uint32_t>(repeats, 3 + 16 + 255);
                coded.insert(coded.end(), {kRunLong, static_cast<uint8_t>((run - 19) >> 4), static_cast<uint8_t>((run - 19) & 15)});
                repeats -= run;
            }
        }
    };
    uint8_t last = kCodec0;
    uint32_t repeats = 0;
    for (uint8_t kind : kinds) {
        if (kind == last) {
            ++repeats;
            continue;
        }
        flush(last, repeats);
        repeats = 0;
        coded.push_back(last = kind);
    }
    // The final run has no change of kind after it to flush it.
    flush(last, repeats);

    std::array<uint32_t, 16> counts{};
    // Run arguments are counted along with the kinds, because the reader decodes them with the
    // same code.
    for (uint8_t symbol : coded) ++counts[symbol];
    const std::array<uint8_t, 16> lengths = CodeLengths(counts);
    const std::array<uint32_t, 16> codes = CanonicalCodes(lengths);
    BitWriter bits;
    WriteCodeLengths(bits, lengths);
    for (uint8_t symbol : coded) bits.Write(codes[symbol], lengths[symbol]);

    const int lengthBits = BitsFor(maxLength), selfBits = BitsFor(maxCopied);
    // The fields follow in the order DecodeChdMap reads them, length before CRC; the short copies
    // add nothing.
    for (std::size_t i = 0; i < hunks.size(); ++i) {
        switch (kinds[i]) {
            case kSelf: bits.Write(hunks[i].source, selfBits); break;
            case kSelfSame:
            case kSelfNext: break;
            case kPlain: bits.Write(hunks[i].crc, 16); break;
            default:
                bits.Write(hunks[i].length, lengthBits);
                bits.Write(hunks[i].crc, 16);
                break;
        }
    }

    // The byte count leaves out this header, and bytes 14 and 15 stay zero.
    std::vector<uint8_t> map(kChdMapHeaderBytes);
    const uint64_t codedBytes = bits.Bytes().size();
    for (int k = 0; k < 4; ++k) map[k] = static_cast<uint8_t>(codedBytes >> (24 - 8 * k));
    for (int k = 0; k < 6; ++k) map[4 + k] = static_cast<uint8_t>(firstOffset >> (40 - 8 * k));
    map[10] = static_cast<uint8_t>(crc >> 8);
    map[11] = static_cast<uint8_t>(crc);
    map[12] = static_cast<uint8_t>(lengthBits);
    map[13] = static_cast<uint8_t>(selfBits);
    map.insert(map.end(), bits.Bytes().begin(), bits.Bytes().end());
    return map;
}

Result<std::vector<ChdHunk>> DecodeRawChdMap(const uint8_t* bytes, const ChdMapShape& shape) {
    std::vector<ChdHunk> hunks(shape.hunkCount);
    for (uint32_t i = 0; i < shape.hunkCount; ++i) {
        ChdHunk& hunk = hunks[i];
        hunk.source = i;
        // No size is passed in, so the caller must supply 4 bytes for each hunk.
        const uint64_t at = ReadChdNumber(bytes + 4 * std::size_t{i}, 4);
        if (at == 0) continue;
        hunk.store = ChdHunkStore::Plain;
        // With hunks of 4096 bytes, a word of 3 means byte 12288. This form has no CRCs, so
        // `checked` stays false.
        hunk.offset = at * shape.hunkBytes;
        hunk.length = shape.hunkBytes;
        if (Status s = CheckInFile(hunk, i, shape); !s) return std::move(s).error();
    }
    return hunks;
}

}  // namespace tarnwick
