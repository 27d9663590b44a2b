/*
 * Writes a CD as a compressed version 5 CHD: a blank header, the track entries, the hunks, the
 * map, and last the real header over the blank one. ChdWriter places the tracks on padded frame
 * positions and fills hunks from the caller's reader, while CompressionPipeline passes them to
 * worker threads through a ring. The calling thread does the reading, the hash of the whole data
 * and the writing in hunk order, so the layout does not hang on which worker finishes first. A
 * hunk matching one already written by CRC and SHA-1 is recorded as a copy and takes no data
 * space.
 */
#include "disc/chd_writer.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "core/output_file.h"
#include "core/sha1.h"
#include "disc/chd_cd_encoder.h"
#include "disc/chd_crc16.h"
#include "disc/chd_file.h"
#include "disc/chd_map.h"

namespace tarnwick {

namespace {

// chdman's hunks of 8 frames.
constexpr uint32_t kFramesPerHunk = 8;
constexpr uint32_t kHunkBytes = kFramesPerHunk * kCdFrameBytes;
constexpr std::size_t kMaxTracks = 99;
// Hunks read at a time, between two calls of the progress callback.
constexpr uint32_t kBatchHunks = 16;
constexpr unsigned kMaxThreads = 4;
constexpr uint8_t kMetadataChecksummed = 0x01;  // the entry counts in the overall SHA-1

// Big-endian, the counterpart of ReadChdNumber; parts of the value above the field's width are
// dropped. 0x1234 in 3 bytes gives 00 12 34.
void PutNumber(uint8_t* at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

struct PlannedTrack {
    ChdTrackLayout layout;
    uint64_t sourceFirst = 0;  // the reader's frame of its first frame
    uint64_t chdFirst = 0;     // the CHD's frame of it
};

// The line chdman writes for a track. A pregap held in the image is marked with a V.
std::string TrackLine(const ChdTrackLayout& track) {
    const std::string type = track.kind == TrackKind::Data ? "MODE1_RAW" : "AUDIO";
    const std::string pregapType = track.pregap > 0 ? "V" + type : "MODE1";
    return "TRACK:" + std::to_string(track.number) + " TYPE:" + type + " SUBTYPE:NONE FRAMES:" +
           std::to_string(track.frames) + " PREGAP:" + std::to_string(track.pregap) + " PGTYPE:" + pregapType +
           " PGSUB:NONE POSTGAP:0";
}

class ChdWriter {
public:
    // The reader is kept by reference and has to outlive the writer.
    ChdWriter(const std::vector<ChdTrackLayout>& tracks, const ChdFrameReader& read) : read_(read) {
        for (const ChdTrackLayout& t : tracks) {
            tracks_.push_back({t, sourceFrames_, chdFrames_});
            sourceFrames_ += t.frames;
            // Rounds up to a multiple of the padding, in 64 bits because Check has not yet seen
            // the numbers. Were the padding 4, a first track of 10 frames would take 12, and the
            // second would start at source frame 10 but CHD frame 12.
            chdFrames_ += (uint64_t{t.frames} + kChdTrackPadding - 1) / kChdTrackPadding * kChdTrackPadding;
        }
    }

    Status Check() const {
        if (tracks_.empty() || tracks_.size() > kMaxTracks)
            return MakeError(ErrorCode::Usage, "a CD holds 1 to " + std::to_string(kMaxTracks) + " tracks, not " +
                                                   std::to_string(tracks_.size()));
        // A track's frames include its pregap, so a pregap as long as the track would leave no
        // frames after it.
        for (const PlannedTrack& t : tracks_)
            if (t.layout.frames == 0 || t.layout.pregap >= t.layout.frames)
                return MakeError(ErrorCode::Usage, "track " + std::to_string(t.layout.number) + " has " +
                                                       std::to_string(t.layout.frames) + " frames and a pregap of " +
                                                       std::to_string(t.layout.pregap));
        if (chdFrames_ > kChdMaxFrames)
            return MakeError(ErrorCode::TooLarge,
                             "the tracks' " + std::to_string(chdFrames_) + " frames are more than a CD holds");
        return {};
    }

    Status Write(OutputFile& out, const ChdProgress& progress);

private:
    std::vector<uint8_t> Metadata() const;
    Status Fill(uint32_t firstHunk, uint32_t count, uint8_t* hunks);

    const ChdFrameReader& read_;
    std::vector<PlannedTrack> tracks_;
    uint64_t sourceFrames_ = 0, chdFrames_ = 0;
    uint64_t framesRead_ = 0;
    std::vector<uint8_t> staging_;
};

// The track entries, chained one to the next, each text with its NUL.
std::vector<uint8_t> ChdWriter::Metadata() const {
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        const std::string line = TrackLine(tracks_[i].layout);
        const std::size_t at = bytes.size();
        bytes.resize(at + kChdMetadataHeaderBytes);
        PutNumber(&bytes[at], kChdTrackTag, 4);
        bytes[at + 4] = kMetadataChecksummed;
        PutNumber(&bytes[at + 5], line.size() + 1, 3);
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back(0);
        // The next entry's offset in the file, right only while Write puts this block straight
        // after the header. The last entry keeps the 0 from resize, which ends the chain.
        if (i + 1 < tracks_.size()) PutNumber(&bytes[at + 8], kChdHeaderBytes + bytes.size(), 8);
    }
    return bytes;
}

// The hunks' frames from the reader: sector bytes, zero subcode, CD audio samples turned
// big-endian, zero frames where a track is padded and past the last track.
Status ChdWriter::Fill(uint32_t firstHunk, uint32_t count, uint8_t* hunks) {
    // The ring's memory is reused, so without this the subcode and padding would keep bytes of
    // older hunks.
    std::memset(hunks, 0, std::size_t{count} * kHunkBytes);
    const uint64_t begin = uint64_t{firstHunk} * kFramesPerHunk, end = begin + uint64_t{count} * kFramesPerHunk;
    for (const PlannedTrack& t : tracks_) {
        // The part of the track inside this batch. For hunks 16 to 31, frames 128 to 255, a track
        // at CHD frame 200 with 500 frames gives 200 to 256: its first 56 frames, placed from
        // frame 72 of the buffer. Batches and tracks both run forward, so the reader is asked for
        // frames in rising order.
        const uint64_t from = std::max(begin, t.chdFirst), to = std::min(end, t.chdFirst + t.layout.frames);
        if (from >= to) continue;
        const auto frames = static_cast<uint32_t>(to - from);
        staging_.resize(std::size_t{frames} * kRawSectorBytes);
        if (Status s = read_(t.sourceFirst + (from - t.chdFirst), frames, staging_.data()); !s) return s;
        framesRead_ += frames;
        for (uint32_t f = 0; f < frames; ++f) {
            const uint8_t* in = staging_.data() + std::size_t{f} * kRawSectorBytes;
            uint8_t* frame = hunks + (from - begin + f) * kCdFrameBytes;
            if (t.layout.kind == TrackKind::Data) {
                std::memcpy(frame, in, kRawSectorBytes);
                continue;
            }
            for (uint32_t i = 0; i < kRawSectorBytes; i += 2) {
                frame[i] = in[i + 1];
                frame[i + 1] = in[i];
            }
        }
    }
    return {};
}

// Hunks compressed on threads of their own while the caller's thread reads the next ones and
// writes those done, in order: a ring of hunks, each read, then compressed, then written.
class CompressionPipeline {
public:
    explicit CompressionPipeline(unsigned threads) : ring_(kRingHunks) {
        data_.resize(std::size_t{kRingHunks} * kHunkBytes);
        for (unsigned t = 0; t < threads; ++t) {
            try {
                threads_.emplace_back([this] { Compress(); });
            } catch (const std::system_error&) {
                // Threads already started carry on with the work; if there are none, Wait
                // compresses on the caller's thread.
                break;
            }
        }
    }
    ~CompressionPipeline() {
        {
            const std::lock_guard lock(mutex_);
            // Set under the lock so that a worker between testing the condition and going to sleep
            // cannot miss the wake-up. A worker busy with a hunk finishes it before it can be
            // joined; hunks not yet taken are left.
            stopping_ = true;
        }
        ready_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    // A multiple of the batch, so that a batch starting at a multiple of kBatchHunks lies in one
    // piece and does not wrap round the end of data_.
    static constexpr uint32_t kRingHunks = 4 * kBatchHunks;

    // Room for the hunks from `first` on, up to kBatchHunks, once those a ring's length
    // before them are written; where they go.
    uint8_t* Room(uint32_t first) { return data_.data() + std::size_t{first % kRingHunks} * kHunkBytes; }
    // The first hunk index that has no room yet. With 16 hunks written it gives 80, so hunks 64 to
    // 79 may take the places of 0 to 15.
    uint32_t FreeFrom(uint32_t written) const { return written + kRingHunks; }

    // The hunks are filled: they may be compressed.
    void Filled(uint32_t first, uint32_t count) {
        {
            const std::lock_guard lock(mutex_);
            for (uint32_t i = first; i < first + count; ++i) {
                Slot& slot = ring_[i % kRingHunks];
                slot.index = i;
                slot.state = Slot::Ready;
                slot.copyOf.reset();
            }
            // Moved under the same lock as the slots, after the caller has put the data in place,
            // so a worker finds a hunk complete when it takes it.
            filled_ = first + count;
        }
        ready_.notify_all();
    }

    // Waits for hunk `index`, compressed or found a copy of one already written; with no
    // thread to compress, compresses it here.
    struct Done {
        uint16_t crc = 0;
        Sha1Digest sha1{};
        std::optional<uint32_t> copyOf;
        const ChdCompressedHunk* compressed = nullptr;
    };
    // Call it after Filled has covered this index. The `compressed` pointer leads into the slot
    // and holds good until the slot is reused, so the caller has to finish with it before filling
    // the hunk a ring's length later.
    Done Wait(uint32_t index) {
        Slot& slot = ring_[index % kRingHunks];
        if (threads_.empty()) {
            CompressSlot(slot, local_);
        } else {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [&] { return slot.state == Slot::Compressed; });
        }
        return {slot.crc, slot.sha1, slot.copyOf, &slot.compressed};
    }

    // A hunk written: later hunks alike become copies of it.
    void Stored(uint32_t index, uint16_t crc, const Sha1Digest& sha1) {
        const std::lock_guard lock(mutex_);
        // Write enters a hunk here after its bytes are in the file and does not enter copies, so a
        // copy points straight at stored bytes.
        stored_.try_emplace({crc, sha1}, index);
    }
    std::optional<uint32_t> StoredAs(uint16_t crc, const Sha1Digest& sha1) {
        const std::lock_guard lock(mutex_);
        const auto found = stored_.find({crc, sha1});
        return found == stored_.end() ? std::nullopt : std::optional<uint32_t>(found->second);
    }

private:
    struct Slot {
        uint32_t index = 0;
        enum State { Empty, Ready, Taken, Compressed } state = Empty;
        ChdCompressedHunk compressed;
        uint16_t crc = 0;
        Sha1Digest sha1{};
        std::optional<uint32_t> copyOf;
    };

    // Call it without holding mutex_: StoredAs locks it, and a std::mutex cannot be locked twice
    // by one thread. For a copy the encoder is skipped, so `compressed` may still hold an older
    // hunk's bytes and must not be used.
    void CompressSlot(Slot& slot, ChdCdEncoder& encoder) {
        const uint8_t* hunk = Room(slot.index);
        slot.crc = ChdCrc16(hunk, kHunkBytes);
        slot.sha1 = Sha1::Of(hunk, kHunkBytes);
        slot.copyOf = StoredAs(slot.crc, slot.sha1);
        if (!slot.copyOf) encoder.Compress(hunk, kHunkBytes, slot.compressed);
    }

    // A thread's life: the next hunk filled and not taken, until the pipeline ends.
    void Compress() {
        ChdCdEncoder encoder;
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [&] { return stopping_ || taken_ < filled_; });
            if (stopping_) return;
            // Taking the slot under the lock gives the hunk to one thread; the slow work then runs
            // unlocked, with an encoder the thread shares with no other.
            Slot& slot = ring_[taken_++ % kRingHunks];
            slot.state = Slot::Taken;
            lock.unlock();
            CompressSlot(slot, encoder);
            lock.lock();
            slot.state = Slot::Compressed;
            done_.notify_all();
        }
    }

    std::vector<uint8_t> data_;
    std::vector<Slot> ring_;
    std::mutex mutex_;
    std::condition_variable ready_, done_;
    uint32_t filled_ = 0, taken_ = 0;
    bool stopping_ = false;
    std::map<std::pair<uint16_t, Sha1Digest>, uint32_t> stored_;  // hunks written, by CRC and SHA-1
    ChdCdEncoder local_;
    std::vector<std::thread> threads_;  // last: they run on the members above
};

Status ChdWriter::Write(OutputFile& out, const ChdProgress& progress) {
    const std::vector<uint8_t> metadata = Metadata();
    // Keeps the header's place, since the map's offset and the hashes are known only at the end.
    const std::vector<uint8_t> blank(kChdHeaderBytes);
    if (Status s = out.Write(blank.data(), blank.size()); !s) return s;
    if (Status s = out.Write(metadata.data(), metadata.size()); !s) return s;

    const uint64_t logicalBytes = chdFrames_ * kCdFrameBytes;
    // Rounds up to whole hunks: 20 frames make 3 hunks, the last with 4 zero frames after the
    // data.
    const auto hunkCount = static_cast<uint32_t>((logicalBytes + kHunkBytes - 1) / kHunkBytes);
    std::vector<ChdHunk> map(hunkCount);
    uint64_t offset = kChdHeaderBytes + metadata.size();
    Sha1 dataSha1;
    // hardware_concurrency may return 0 where the count is unknown, which the clamp turns into one
    // thread.
    CompressionPipeline pipeline(std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads));

    uint32_t filled = 0;
    for (uint32_t index = 0; index < hunkCount; ++index) {
        // Keep the ring full, a batch at a time.
        while (filled < hunkCount && filled + kBatchHunks <= pipeline.FreeFrom(index)) {
            // At index 0 four batches go in and `filled` reaches 64; the fifth has to wait for
            // index 16, when 64 + 16 <= 16 + 64. This keeps `filled` beyond `index`, so Wait below
            // has a filled hunk to wait for.
            const uint32_t count = std::min(kBatchHunks, hunkCount - filled);
            uint8_t* hunks = pipeline.Room(filled);
            if (Status s = Fill(filled, count, hunks); !s) return s;
            const uint64_t batchStart = uint64_t{filled} * kHunkBytes;
            // Stops at logicalBytes, so the zero frames that round out the last hunk are not
            // hashed.
            dataSha1.Append(hunks, std::min<uint64_t>(uint64_t{count} * kHunkBytes, logicalBytes - batchStart));
            pipeline.Filled(filled, count);
            filled += count;
            if (progress && !progress(framesRead_, sourceFrames_))
                return MakeError(ErrorCode::Refused, "stopped before the CHD was whole");
        }
        const CompressionPipeline::Done done = pipeline.Wait(index);
        ChdHunk& hunk = map[index];
        // A hunk alike may have been written since its thread looked.
        const std::optional<uint32_t> copyOf = done.copyOf ? done.copyOf : pipeline.StoredAs(done.crc, done.sha1);
        // If hunks 5 and 6 are alike, both may be compressed before 5 is written. The second look
        // still makes 6 a copy, so thread timing changes the work done but not which hunks are
        // copies.
        if (copyOf) {
            // A source other than the hunk's own index is what marks a copy for EncodeChdMap;
            // `offset` stays put as no bytes are written.
            hunk.source = *copyOf;
            continue;
        }
        hunk.source = index;
        hunk.crc = done.crc;
        hunk.offset = offset;
        hunk.length = static_cast<uint32_t>(done.compressed->bytes.size());
        // The map's reader steps over a plain hunk by the full hunk size, so the bytes written for
        // one have to be exactly that long.
        hunk.store = done.compressed->slot ? ChdHunkStore::Codec : ChdHunkStore::Plain;
        hunk.codec = done.compressed->slot.value_or(0);
        if (Status s = out.Write(done.compressed->bytes.data(), done.compressed->bytes.size()); !s) return s;
        offset += hunk.length;
        pipeline.Stored(index, done.crc, done.sha1);
    }

    // Written where the last stored hunk ended, which is the value `offset` now has and the header
    // records.
    const std::vector<uint8_t> codedMap = EncodeChdMap(map);
    if (Status s = out.Write(codedMap.data(), codedMap.size()); !s) return s;

    // The overall SHA-1: the data's, then each checksummed entry's tag and SHA-1 in order.
    const Sha1Digest rawSha1 = dataSha1.Finish();
    std::vector<std::array<uint8_t, 24>> entries;
    for (const PlannedTrack& t : tracks_) {
        const std::string line = TrackLine(t.layout);
        std::array<uint8_t, 24> entry{};
        PutNumber(entry.data(), kChdTrackTag, 4);
        // Takes in the closing NUL, matching the text bytes that Metadata stored.
        const Sha1Digest lineSha1 = Sha1::Of(line.c_str(), line.size() + 1);
        std::copy(lineSha1.begin(), lineSha1.end(), entry.begin() + 4);
        entries.push_back(entry);
    }
    // The tags are equal, so this sorts by SHA-1, and the overall hash does not depend on the
    // order of the tracks.
    std::sort(entries.begin(), entries.end());
    Sha1 overall;
    overall.Append(rawSha1.data(), rawSha1.size());
    for (const auto& entry : entries) overall.Append(entry.data(), entry.size());
    const Sha1Digest overallSha1 = overall.Finish();

    uint8_t header[kChdHeaderBytes] = {};
    std::memcpy(header, "MComprHD", 8);
    PutNumber(header + 8, kChdHeaderBytes, 4);
    PutNumber(header + 12, 5, 4);
    // A codec's place in this list is its slot number, which the map stores as the hunk's kind, so
    // the order has to agree with the slots the encoder reports. Bytes 28 to 31 stay zero and
    // leave the fourth slot empty.
    PutNumber(header + 16, ChdTag("cdlz"), 4);
    PutNumber(header + 20, ChdTag("cdzl"), 4);
    PutNumber(header + 24, ChdTag("cdfl"), 4);
    PutNumber(header + 32, logicalBytes, 8);
    PutNumber(header + 40, offset, 8);
    PutNumber(header + 48, kChdHeaderBytes, 8);
    PutNumber(header + 56, kHunkBytes, 4);
    PutNumber(header + 60, kCdFrameBytes, 4);
    std::copy(rawSha1.begin(), rawSha1.end(), header + 64);
    std::copy(overallSha1.begin(), overallSha1.end(), header + 84);
    return out.WriteAt(0, header, sizeof header);
}

}  // namespace

Status WriteCdChd(const std::string& path, const std::vector<ChdTrackLayout>& tracks, const ChdFrameReader& read,
                  const ChdProgress& progress) {
    ChdWriter writer(tracks, read);
    // Checked before the file is created, so a bad track list does not get as far as an output
    // file.
    if (Status s = writer.Check(); !s) return std::move(s).error().InFile(path);
    Result<OutputFile> out = OutputFile::Create(path, Naming::ByUser);
    if (!out) return std::move(out).error();
    if (Status s = writer.Write(*out, progress); !s) return std::move(s).error().InFile(path);
    // Reached only once the real header has been written over the blank one.
    return out->Commit();
}

}  // namespace tarnwick
