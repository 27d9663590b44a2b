/*
 * Lays out what a file holds as titled sections of text lines, for a properties view.
 * DescribeProperties takes one of two ways: streams and large files are walked and their chunks
 * summed by kind, while other files are read whole and their chunks listed one by one, with the
 * control block and palette ahead of them when the file reads as a cel. A disc entry gets a
 * section of its own from its directory record, and PropertiesText joins sections into plain text.
 */
#include "load/file_properties.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/bytes.h"
#include "core/file_image.h"
#include "formats/cel_reader.h"
#include "formats/chunk_list.h"
#include "load/file_description.h"
#include "load/loader.h"
#include "stream/chunk_walker.h"

namespace tarnwick {

namespace {

// Files whose chunks are listed whole; a larger one is taken as a stream and walked.
constexpr int64_t kChunkFileLimit = 16 << 20;

// Cuts the text at 159 characters, which is why a path of any length is appended outside it. The
// arguments go through C varargs: strings must be passed as c_str() and 64-bit numbers cast to
// match %lld.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    std::array<char, 160> text{};
    std::snprintf(text.data(), text.size(), format, args...);
    return text.data();
}

// Takes the four bytes in memory order and puts a dot for each one that is not printable ASCII, so
// a tag of 'A', 'B', 0, 0x7F reads "AB..".
std::string TagText(uint32_t tag) {
    char text[4];
    std::memcpy(text, &tag, 4);
    std::string out;
    for (const char c : text) out += (c >= 0x20 && c < 0x7F) ? c : '.';
    return out;
}

// The control block's flag bits, high bit first, as the console's documentation names them.
struct FlagName {
    uint32_t bit;
    const char* name;
};
constexpr FlagName kCcbFlagNames[] = {
    {0x80000000, "SKIP"},   {0x40000000, "LAST"},   {0x20000000, "NPABS"},  {0x10000000, "SPABS"},
    {0x08000000, "PPABS"},  {0x04000000, "LDSIZE"}, {0x02000000, "LDPRS"},  {0x01000000, "LDPPMP"},
    {0x00800000, "LDPLUT"}, {0x00400000, "CCBPRE"}, {0x00200000, "YOXY"},   {0x00100000, "ACSC"},
    {0x00080000, "ALSC"},   {0x00040000, "ACW"},    {0x00020000, "ACCW"},   {0x00010000, "TWD"},
    {0x00008000, "LCE"},    {0x00004000, "ACE"},    {0x00001000, "MARIA"},  {0x00000800, "PXOR"},
    {0x00000400, "USEAV"},  {0x00000200, "PACKED"}, {0x00000040, "PLUTPOS"}, {0x00000020, "BGND"},
    {0x00000010, "NOBLK"},
};

constexpr const char* kCcbFieldNames[15] = {"Flags", "NextPtr", "SourcePtr", "PLUTPtr", "XPos",
                                             "YPos",  "HDX",     "HDY",       "VDX",     "VDY",
                                             "HDDX",  "HDDY",    "PIXC",      "PRE0",    "PRE1"};

std::string FlagNames(uint32_t flags) {
    std::string names;
    for (const FlagName& flag : kCcbFlagNames)
        if (flags & flag.bit) names += (names.empty() ? "" : " ") + std::string(flag.name);
    // These two fields are numbers, not single flags: POVER is bits 7 and 8, PLUTA the low four.
    // Flags of 0x20000305 give "NPABS PACKED POVER=2 PLUTA=5".
    names += Format(" POVER=%u PLUTA=%u", (flags >> 7) & 3u, flags & 0xFu);
    return names;
}

PropertySection ControlBlock(const CelFile& cel) {
    PropertySection section{"Control block", {}};
    // The bound matches the fifteen names in kCcbFieldNames; a further word needs a name there
    // first.
    for (int i = 0; i < 15; ++i) {
        std::string line = Format("%-9s 0x%08X", kCcbFieldNames[i], cel.ccb[i]);
        if (i == kCcbFlags) line += "  " + FlagNames(cel.ccb[i]);
        // VCNT is the ten bits from bit 6 up, printed as stored: 0x00001280 >> 6 is 0x4A, so 74.
        if (i == kCcbPre0)
            line += Format("  depth code %u (%d bits per pixel), %s, VCNT %u", cel.DepthCode(), cel.BitsPerPixel(),
                           cel.Uncoded() ? "uncoded" : "coded", (cel.ccb[kCcbPre0] >> 6) & 0x3FFu);
        section.lines.push_back(std::move(line));
    }
    section.lines.push_back(Format("Size      %d x %d, pixel data %zu bytes", cel.width, cel.height, cel.pdat.size()));
    return section;
}

// Fills two results in one pass, the lines to read and the raw colours appended to the caller's
// vector, so entry i of both is the same colour.
PropertySection Palette(const CelFile& cel, std::vector<uint16_t>& palette) {
    PropertySection section{"Palette", {}};
    for (int i = 0; i < 32; ++i) {
        // Five bits each for red, green and blue from the high end, with the top bit shown as P:
        // 0xFC1F prints r 31 g 0 b 31 and P.
        const uint16_t colour = cel.plut[i];
        palette.push_back(colour);
        section.lines.push_back(Format("%2d  0x%04X  r %2u g %2u b %2u%s", i, colour, (colour >> 10) & 31u,
                                       (colour >> 5) & 31u, colour & 31u, colour & 0x8000 ? "  P" : ""));
    }
    return section;
}

PropertySection Chunks(const FileImage& image) {
    PropertySection section{"Chunks", {}};
    const ChunkList list = ListChunks(image.bytes.get(), image.size);
    for (const ChunkAt& chunk : list.chunks)
        section.lines.push_back(Format("%s  at %lld  size %lld", TagText(chunk.tag).c_str(), static_cast<long long>(chunk.at),
                                       static_cast<long long>(chunk.size)));
    // Bytes the chunk list does not cover are told as a count, so that they do not go unnoticed.
    if (list.end < image.size)
        section.lines.push_back(Format("%lld bytes after the last chunk", static_cast<long long>(image.size - list.end)));
    return section;
}

PropertySection StreamChunks(ByteSource& source) {
    PropertySection section{"Stream chunks", {}};
    ChunkWalker walker(source, 0, ChunkWalker::Realign::Never);
    // By kind and subtype, in the order first met.
    std::vector<std::pair<uint32_t, uint32_t>> order;
    std::map<std::pair<uint32_t, uint32_t>, std::pair<int64_t, int64_t>> counts;  // chunks, bytes
    while (const std::optional<StreamChunk> chunk = walker.Next()) {
        const std::pair key{chunk->type, chunk->subtype};
        // try_emplace leaves an existing entry alone, so the sums start from 0 once and the key
        // joins the order once.
        auto [found, added] = counts.try_emplace(key, 0, 0);
        if (added) order.push_back(key);
        ++found->second.first;
        found->second.second += chunk->size;
    }
    for (const auto& key : order) {
        const auto [chunks, bytes] = counts[key];
        // A subtype of 0 prints as four blanks, which keeps the counts in line with the other
        // rows.
        section.lines.push_back(Format("%s %s  %lld chunks, %lld bytes", TagText(key.first).c_str(),
                                       key.second ? TagText(key.second).c_str() : "    ", static_cast<long long>(chunks),
                                       static_cast<long long>(bytes)));
    }
    // Asked after the loop, when the walk has ended and can tell whether it was cut short.
    if (walker.cutShort()) section.lines.push_back("cut short: " + walker.cutShort()->Message());
    return section;
}

// Films, streamed animations, slide shows and sound streams: their chunks are many, and
// told by kind.
bool IsStream(const std::shared_ptr<ByteSource>& source) {
    // A source that cannot be described counts as no stream; its size then decides how its chunks
    // are shown.
    const Result<FileDescription> described = DescribeFile(source);
    if (!described) return false;
    switch (described->kind) {
        case LoadedKind::Stream:
        case LoadedKind::Sanm:
        case LoadedKind::Slides: return true;
        case LoadedKind::Sound: return described->sound && described->sound->container == SoundContainer::Stream;
        case LoadedKind::Cel:
        case LoadedKind::Imag:
        case LoadedKind::Banner:
        case LoadedKind::Anim: return false;
    }
    return false;
}

}  // namespace

FileProperties DescribeProperties(const std::shared_ptr<ByteSource>& source) {
    FileProperties properties;
    // Either test is enough. The limit is 16 << 20 = 16777216 bytes, and a file of exactly that
    // size is still read whole.
    if (IsStream(source) || source->Size() > kChunkFileLimit) {
        properties.sections.push_back(StreamChunks(*source));
        return properties;
    }
    const Result<FileImage> image = ReadFileImage(*source);
    if (!image) {
        // The error becomes a section of its own, so the caller gets at least one section on each
        // path and needs no separate error handling.
        properties.sections.push_back({"Not read", {image.error().Message()}});
        return properties;
    }
    // Failing to read as a cel is no error here: the file merely gets its chunk list without the
    // cel sections.
    if (const Result<CelFile> cel = ReadCel(*image)) {
        properties.sections.push_back(ControlBlock(*cel));
        // An uncoded cel gets no palette section, and properties.palette stays empty.
        if (!cel->Uncoded()) properties.sections.push_back(Palette(*cel, properties.palette));
        properties.sections.push_back(Chunks(*image));
        return properties;
    }
    properties.sections.push_back(Chunks(*image));
    return properties;
}

PropertySection DiscEntryProperties(const std::string& path, const DiscEntry& entry) {
    const OperaEntry& record = entry.record;
    PropertySection section{"Disc entry", {}};
    section.lines.push_back("Path      " + path);
    // A track number of 0 or less means the entry is no audio track, and the line is left out.
    if (entry.audioTrack > 0) section.lines.push_back(Format("CD audio track %d", entry.audioTrack));
    // The four type bytes go through a word and back to text, so unprintable ones show as dots.
    section.lines.push_back(Format("Type      %s", TagText(LoadWord(record.type.data(), 0)).c_str()));
    section.lines.push_back(Format("Flags     0x%08X%s%s", record.flags, record.IsFolder() ? " folder" : "",
                                   record.flags & kOperaReadOnly ? " read-only" : ""));
    section.lines.push_back(Format("Id        0x%08X", record.id));
    section.lines.push_back(Format("Size      %u bytes in %u blocks of %u", record.byteCount, record.blockCount,
                                   record.blockSize));
    std::string avatars = "Avatars  ";
    // Lists each block number held in the record, all on one line.
    for (const uint32_t block : record.avatars) avatars += Format(" %u", block);
    section.lines.push_back(avatars);
    return section;
}

std::string PropertiesText(const FileProperties& properties) {
    std::string text;
    for (const PropertySection& section : properties.sections) {
        // The blank line goes before each section but the first, so the text neither starts nor
        // ends with one. Without sections the result is empty.
        if (!text.empty()) text += '\n';
        text += section.title + '\n';
        for (const std::string& line : section.lines) text += "  " + line + '\n';
    }
    return text;
}

}  // namespace tarnwick
