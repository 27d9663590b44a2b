/*
 * Opens a CHD file of CD frames, settles its header and map first, then hands out decoded hunks
 * from a least-recently-used cache. Control runs from Open through ParseHeader to LoadMap, and the
 * order matters because LoadMap works from the fields ParseHeader fills in. A read goes from
 * ReadHunk to LoadHunks, which takes what the cache or the read-ahead already has and shares the
 * rest out to threads running Decode. The reading thread alone changes the cache, the clock and
 * the worker list; a decoding thread writes to its own Worker, output buffer and job status.
 */
#include "disc/chd_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <thread>

#include "disc/chd_crc16.h"

namespace tarnwick {

namespace {

// A track's metadata is a line of text; a CD has at most 99 tracks.
constexpr uint32_t kMaxMetadataText = 1024;
constexpr std::size_t kMaxMetadataEntries = 1024;
// The cache holds 2 MiB of hunks, and at least 4 hunks however large they are; the hunks
// read ahead take up to 2 MiB more.
constexpr uint32_t kCacheBytes = 2 << 20;
constexpr uint32_t kReadAheadBytes = 2 << 20;
// Threads that decompress one read's hunks, the reading one among them.
constexpr unsigned kMaxThreads = 4;

Error Bad(const std::string& cause) { return MakeError(ErrorCode::BadData, cause); }

}  // namespace

// A negative offset, the default, means there is no place in the file to report; the path is added
// either way.
Error ChdFile::Refusal(Error error, int64_t offset) const {
    if (offset >= 0) error = std::move(error).AtOffset(offset);
    return std::move(error).InFile(path_);
}

Result<std::unique_ptr<ChdFile>> ChdFile::Open(const std::string& path) {
    std::unique_ptr<ChdFile> chd(new ChdFile());
    chd->path_ = path;
    chd->file_ = File::OpenRead(path);
    if (!chd->file_.IsOpen()) return OpenReadError(errno).InFile(path);
    const int64_t size = chd->file_.Size();
    if (size < 0) return SystemError(ErrorCode::CannotOpen, errno).InFile(path);
    chd->fileSize_ = static_cast<uint64_t>(size);

    uint8_t header[kChdHeaderBytes] = {};
    const int64_t got = chd->file_.ReadAt(0, header, sizeof header);
    if (got < 0) return SystemError(ErrorCode::CannotOpen, errno).InFile(path);
    // Sixteen bytes reach to the end of the version number, so a shorter file cannot be told
    // apart. The version is checked before the full header length, so that a file of another
    // version is refused for its version even when it is shorter than this header.
    if (got < 16 || std::memcmp(header, "MComprHD", 8) != 0)
        return chd->Refusal(MakeError(ErrorCode::NotThisKind, "not a CHD file"));
    const uint64_t version = ReadChdNumber(header + 12, 4);
    if (version != 5)
        return chd->Refusal(MakeError(ErrorCode::Unsupported, "CHD version " + std::to_string(version) +
                                                                  " is not read; only version 5 is"));
    if (got < kChdHeaderBytes)
        return chd->Refusal(Bad("the CHD header is cut short: " + std::to_string(got) + " of " +
                                std::to_string(kChdHeaderBytes) + " bytes"));
    // ParseHeader must succeed before the map is read or the cache is sized: it refuses a hunk
    // size of zero, by which both of them divide.
    if (Status s = chd->ParseHeader(header); !s) return chd->Refusal(std::move(s).error());
    if (Status s = chd->LoadMap(); !s) return chd->Refusal(std::move(s).error(), static_cast<int64_t>(chd->mapOffset_));

    // Hunks of nearly 1 MiB would give only 2 slots, which is raised to 4, so BatchHunks() is at
    // least 2. The vector is not resized after this, which lets LoadHunks hold pointers to its
    // slots while threads work.
    chd->cache_.resize(std::max<uint32_t>(kCacheBytes / chd->hunkBytes_, 4));
    // The reading thread counts as one, hence the 1 taken off: 8 hardware threads are clamped to 4
    // and give 3, while an unknown count, reported as 0, is clamped to 1 and gives 0.
    chd->team_ = std::make_unique<WorkerTeam>(std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads) - 1);
    // The map, codecs and file are fixed from here on, so the read-ahead's thread may decode
    // with them beside the reads.
    ChdFile* const file = chd.get();
    // The plain pointer stays good when the unique_ptr is returned, as the object itself does not
    // move. The lambda has a Worker of its own, so its decoder and buffer are not shared with
    // those of the reads.
    chd->ahead_ = std::make_unique<HunkReadAhead>(
        chd->hunkBytes_, kReadAheadBytes / chd->hunkBytes_,
        [file, worker = std::make_shared<Worker>()](uint32_t hunk, uint8_t* out) {
            // Only success or failure goes back from here; the error's text is dropped.
            return static_cast<bool>(file->Decode(*worker, file->map_[hunk], out));
        });
    return chd;
}

Status ChdFile::ParseHeader(const uint8_t* header) {
    if (ReadChdNumber(header + 8, 4) != kChdHeaderBytes) return Bad("the CHD header has the wrong length");
    if (std::any_of(header + 104, header + 124, [](uint8_t b) { return b != 0; }))
        return MakeError(ErrorCode::Unsupported,
                         "the CHD needs a parent: it holds only what differs from another CHD file");
    // Offsets and sizes are taken as the file gives them; LoadMap and MetadataTexts compare the
    // two offsets with the file's size before reading there.
    logicalBytes_ = ReadChdNumber(header + 32, 8);
    mapOffset_ = ReadChdNumber(header + 40, 8);
    metadataOffset_ = ReadChdNumber(header + 48, 8);
    hunkBytes_ = static_cast<uint32_t>(ReadChdNumber(header + 56, 4));
    const uint64_t unitBytes = ReadChdNumber(header + 60, 4);
    if (unitBytes != kCdFrameBytes)
        return MakeError(ErrorCode::Unsupported, "the CHD holds units of " + std::to_string(unitBytes) +
                                                     " bytes, not CD frames of " + std::to_string(kCdFrameBytes));
    // Whole frames to a hunk let a reader find a frame by plain division, with no frame lying
    // across two hunks.
    if (hunkBytes_ == 0 || hunkBytes_ % kCdFrameBytes != 0 || hunkBytes_ > kChdMaxHunkBytes)
        return Bad("the CHD's hunks of " + std::to_string(hunkBytes_) + " bytes are not up to " +
                   std::to_string(kChdMaxHunkBytes) + " bytes of whole CD frames");
    // The upper bound also keeps the hunk count worked out in LoadMap within 32 bits.
    if (logicalBytes_ == 0 || logicalBytes_ > kChdMaxFrames * kCdFrameBytes)
        return MakeError(ErrorCode::TooLarge, "the CHD claims " + std::to_string(logicalBytes_) +
                                                  " bytes, which is no CD's size");
    for (int slot = 0; slot < 4; ++slot) {
        const uint32_t tag = static_cast<uint32_t>(ReadChdNumber(header + 16 + 4 * slot, 4));
        if (tag == 0) continue;
        codecs_[slot] = ChdCdCodecFromTag(tag);
        if (!codecs_[slot])
            return MakeError(ErrorCode::Unsupported, "the CHD's codec '" + ChdTagText(tag) + "' is not a CD codec");
        // An empty slot has already been skipped, so this turns true just when slot 0 names a
        // codec. A codec in a later slot alone leaves the map to be read as a raw one.
        compressed_ = compressed_ || slot == 0;
    }
    return {};
}

Status ChdFile::LoadMap() {
    ChdMapShape shape;
    // Rounded up, so that a last hunk the logical bytes fill in part still counts: two and a half
    // hunks of data need 3 entries.
    shape.hunkCount = static_cast<uint32_t>((logicalBytes_ + hunkBytes_ - 1) / hunkBytes_);
    shape.hunkBytes = hunkBytes_;
    shape.fileSize = fileSize_;
    // One bit for each slot that names a codec: slots 0 and 2 give binary 101. An entry's codec
    // index has to be one of these, because Decode takes the codec from that slot without asking
    // whether it is there.
    for (int slot = 0; slot < 4; ++slot)
        if (codecs_[slot]) shape.codecSlots |= static_cast<uint8_t>(1 << slot);
    // A coded map takes at most a few bytes a hunk; the raw map takes four.
    const uint64_t limit = compressed_ ? kChdMapHeaderBytes + 64 + uint64_t{shape.hunkCount} * 12
                                       : uint64_t{shape.hunkCount} * 4;
    // A raw map has exactly this size. For a coded map it is the ceiling on the size its own
    // header claims, so that a damaged claim is refused before the buffer is allocated.
    uint64_t mapBytes = limit;
    if (compressed_) {
        uint8_t header[kChdMapHeaderBytes];
        if (mapOffset_ > fileSize_ || fileSize_ - mapOffset_ < sizeof header ||
            file_.ReadAt(static_cast<int64_t>(mapOffset_), header, sizeof header) != sizeof header)
            return Bad("the CHD map's header lies past the file's end");
        mapBytes = kChdMapHeaderBytes + uint64_t{ChdMapCodedBytes(header)};
        if (mapBytes > limit) return Bad("the CHD map claims " + std::to_string(mapBytes) + " bytes for " +
                                         std::to_string(shape.hunkCount) + " hunks");
    }
    // Compared by subtraction, after the offset is known to lie within the file, so that a huge
    // offset cannot wrap round and pass.
    if (mapOffset_ > fileSize_ || mapBytes > fileSize_ - mapOffset_)
        return Bad("the CHD map runs past the file's end");
    std::vector<uint8_t> bytes(mapBytes);
    if (file_.ReadAt(static_cast<int64_t>(mapOffset_), bytes.data(), bytes.size()) != static_cast<int64_t>(mapBytes))
        return SystemError(ErrorCode::CannotOpen, errno, "reading the CHD map");
    Result<std::vector<ChdHunk>> map =
        compressed_ ? DecodeChdMap(bytes.data(), bytes.size(), shape) : DecodeRawChdMap(bytes.data(), shape);
    if (!map) return std::move(map).error();
    map_ = std::move(*map);
    return {};
}

// Fills `out` with hunkBytes_ bytes and leaves the cache alone, so that several threads may run it
// at once, each with its own Worker and buffer. On failure `out` may be partly written and must
// not be used.
Status ChdFile::Decode(Worker& worker, const ChdHunk& hunk, uint8_t* out) {
    switch (hunk.store) {
        // Zeros return at once, with neither a file read nor a CRC check; the other two stores go
        // on to the check below the switch.
        case ChdHunkStore::Zeros: std::memset(out, 0, hunkBytes_); return {};
        case ChdHunkStore::Plain:
            if (file_.ReadAt(static_cast<int64_t>(hunk.offset), out, hunkBytes_) != hunkBytes_)
                return SystemError(ErrorCode::CannotOpen, errno, "reading");
            break;
        case ChdHunkStore::Codec: {
            worker.stored.resize(hunk.length);
            if (file_.ReadAt(static_cast<int64_t>(hunk.offset), worker.stored.data(), hunk.length) != hunk.length)
                return SystemError(ErrorCode::CannotOpen, errno, "reading");
            if (Status s = worker.decoder.Decompress(*codecs_[hunk.codec], worker.stored.data(), hunk.length, out,
                                                     hunkBytes_);
                !s)
                return s;
            break;
        }
    }
    if (hunk.checked && ChdCrc16(out, hunkBytes_) != hunk.crc) return Bad("its CRC does not match its bytes");
    return {};
}

// A slot holding UINT32_MAX is empty or not yet filled. Slots are labelled by a hunk's source, not
// by its index, so that hunks with the same source share one slot.
ChdFile::CacheSlot* ChdFile::Cached(uint32_t source) {
    for (CacheSlot& slot : cache_)
        if (slot.hunk == source) return &slot;
    return nullptr;
}

Status ChdFile::LoadHunks(uint32_t first, uint32_t count) {
    // `count` is compared with what is left after `first`, since first + count could overflow:
    // with 10 hunks, first 8 and count 3 is refused because 3 is more than 2. The limit of half
    // the cache means that a slot taken for this batch is never the oldest again before the batch
    // ends.
    if (first > map_.size() || count > map_.size() - first || count > BatchHunks())
        return Refusal(MakeError(ErrorCode::Usage, "hunks " + std::to_string(first) + "-" +
                                                       std::to_string(uint64_t{first} + count) + " are past the CHD's " +
                                                       std::to_string(map_.size()) + " hunks or more than a read takes"));
    // Every hunk of the batch is marked used first, so that none is the slot another takes.
    struct Job {
        const ChdHunk* hunk;
        CacheSlot* slot;
        Status status;
    };
    std::vector<Job> jobs;
    // This pass settles a slot for each source before a thread starts. A source already cached has
    // its slot's use renewed, and what remains becomes a list of jobs.
    for (uint32_t index = first; index < first + count; ++index) {
        const ChdHunk& hunk = map_[index];
        if (CacheSlot* slot = Cached(hunk.source)) {
            slot->lastUse = ++clock_;
            continue;
        }
        // Two hunks of the batch can have one source, which is decoded once. Its slot is not
        // labelled yet, so Cached would miss it and the job list has to be searched.
        if (std::any_of(jobs.begin(), jobs.end(), [&](const Job& j) { return j.hunk->source == hunk.source; })) continue;
        CacheSlot* oldest = &*std::min_element(cache_.begin(), cache_.end(), [](const CacheSlot& a, const CacheSlot& b) {
            return a.lastUse < b.lastUse;
        });
        // The old label goes before the bytes are overwritten and the new one comes only once they
        // are good, so a failed decode leaves a slot that Cached cannot find.
        oldest->hunk = UINT32_MAX;
        oldest->lastUse = ++clock_;
        // A hunk the read-ahead has finished brings its own buffer, which replaces the slot's, and
        // needs no job.
        if (std::unique_ptr<uint8_t[]> ready = ahead_->Take(hunk.source)) {
            oldest->bytes = std::move(ready);
            oldest->hunk = hunk.source;
            continue;
        }
        // Left unset: a hunk is written whole before it is read.
        if (!oldest->bytes) oldest->bytes.reset(new uint8_t[hunkBytes_]);
        jobs.push_back({&hunk, oldest, {}});
    }
    // Everything was cached or read ahead, so the team is not woken.
    if (jobs.empty()) return {};

    while (workers_.size() < team_->Workers()) workers_.push_back(std::make_unique<Worker>());
    // Job k writes only its own status and slot buffer, and `worker` picks the decoder. The worker
    // list is filled beforehand because it must not grow while threads index it.
    team_->Run(jobs.size(), [&](std::size_t k, unsigned worker) {
        jobs[k].status = Decode(*workers_[worker], *jobs[k].hunk, jobs[k].slot->bytes.get());
    });

    // Good hunks are labelled before a failure is reported, so that one damaged hunk does not cost
    // the batch its others.
    for (Job& job : jobs)
        if (job.status) job.slot->hunk = job.hunk->source;
    // When several fail, the first in the batch's order is reported, whichever thread finished
    // first.
    for (Job& job : jobs)
        if (!job.status) {
            Error error = std::move(job.status).error();
            error.cause = "hunk " + std::to_string(job.hunk->source) + ": " + error.cause;
            return Refusal(std::move(error), static_cast<int64_t>(job.hunk->offset));
        }
    return {};
}

// Keeps the caller's order, passing over indexes beyond the map, sources already cached and
// repeats. The request goes out even when nothing is left, and so still replaces an earlier one.
void ChdFile::ReadAhead(const std::vector<uint32_t>& hunks) {
    std::vector<uint32_t> wanted;
    for (uint32_t index : hunks) {
        if (index >= map_.size()) continue;
        const uint32_t source = map_[index].source;
        if (!Cached(source) && std::find(wanted.begin(), wanted.end(), source) == wanted.end()) wanted.push_back(source);
    }
    ahead_->Request(std::move(wanted));
}

Result<const uint8_t*> ChdFile::ReadHunk(uint32_t index) {
    if (index >= map_.size())
        return Refusal(MakeError(ErrorCode::Usage, "hunk " + std::to_string(index) + " is past the CHD's " +
                                                       std::to_string(map_.size()) + " hunks"));
    if (Status loaded = LoadHunks(index, 1); !loaded) return std::move(loaded).error();
    // Not null here: a successful LoadHunks has left this source in a labelled slot.
    CacheSlot* slot = Cached(map_[index].source);
    slot->lastUse = ++clock_;
    return slot->bytes.get();
}

// Follows the chain of entries from metadataOffset_, each giving the offset of the next, until one
// gives 0. Entries with other tags are stepped over without a look at their length. No match gives
// an empty list, not an error.
Result<std::vector<std::string>> ChdFile::MetadataTexts(uint32_t tag) {
    std::vector<std::string> texts;
    std::set<uint64_t> seen;
    for (uint64_t at = metadataOffset_; at != 0;) {
        // An offset met twice is a loop; the cap on entries ends a chain that is merely endless in
        // length.
        if (!seen.insert(at).second || seen.size() > kMaxMetadataEntries)
            return Refusal(Bad("the CHD's metadata entries run in a loop"), static_cast<int64_t>(at));
        uint8_t entry[kChdMetadataHeaderBytes];
        if (at > fileSize_ || fileSize_ - at < sizeof entry ||
            file_.ReadAt(static_cast<int64_t>(at), entry, sizeof entry) != sizeof entry)
            return Refusal(Bad("a CHD metadata entry lies past the file's end"), static_cast<int64_t>(at));
        // The header's byte 4 holds the flags, which are not used; the length is the three bytes
        // after it.
        const uint32_t length = static_cast<uint32_t>(ReadChdNumber(entry + 5, 3));
        if (ReadChdNumber(entry, 4) == tag) {
            // The subtraction cannot wrap, as the check above showed that the entry's header fits
            // in the file.
            if (length > kMaxMetadataText || length > fileSize_ - at - sizeof entry)
                return Refusal(Bad("a CHD metadata entry claims " + std::to_string(length) + " bytes"),
                               static_cast<int64_t>(at));
            std::string text(length, '\0');
            if (file_.ReadAt(static_cast<int64_t>(at + sizeof entry), text.data(), length) != length)
                return Refusal(SystemError(ErrorCode::CannotOpen, errno, "reading the CHD's metadata"));
            texts.push_back(std::move(text));
        }
        at = ReadChdNumber(entry + 8, 8);
    }
    return texts;
}

}  // namespace tarnwick
