/*
 * Presents files and CD audio tracks of a disc image as ByteSources. InImageSource clamps each
 * read to the entry's size and leaves the fetching to ReadInside. For a file that is a shifted
 * read of the data track; for an audio track it is an AIFF header built in memory, followed by the
 * track's samples with their bytes swapped. The sources share one DiscReader and keep it alive for
 * as long as they exist.
 */
#include "disc/disc_sources.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

namespace tarnwick {

namespace {

// A file of the image: reads clamped to its size, errors named after it.
class InImageSource : public ByteSource {
public:
    InImageSource(std::shared_ptr<DiscReader> reader, int64_t size, std::string name)
        : reader_(std::move(reader)), size_(size), name_(std::move(name)) {}

    int64_t Size() const override { return size_; }
    const std::string& Name() const override { return name_; }

    Result<std::size_t> ReadAt(int64_t offset, void* buffer, std::size_t count) override {
        // A read at or past the end gives 0 bytes, not an error, and one crossing it is cut: 50
        // bytes from 90 of a 100-byte file give 10. ReadInside can therefore count on a range
        // inside the file.
        if (offset < 0 || offset >= size_) return std::size_t{0};
        count = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(count), size_ - offset));
        if (Status read = ReadInside(offset, count, static_cast<uint8_t*>(buffer)); !read)
            return std::move(read).error().InFile(name_);
        return count;
    }

protected:
    // `count` bytes from `offset`, both inside the file.
    virtual Status ReadInside(int64_t offset, std::size_t count, uint8_t* out) = 0;

    std::shared_ptr<DiscReader> reader_;
    int64_t size_;
    std::string name_;
};

class DiscFileSource : public InImageSource {
public:
    DiscFileSource(std::shared_ptr<DiscReader> reader, int64_t offset, int64_t size, std::string name)
        : InImageSource(std::move(reader), size, std::move(name)), offset_(offset) {}

    // Also none for an empty file, since DataRun refuses a count of 0.
    std::optional<FileSpan> Span() const override { return reader_->DataSpan(offset_, size_); }

protected:
    Status ReadInside(int64_t offset, std::size_t count, uint8_t* out) override {
        // Readers look at a file's head before they read the rest: a compressed image may
        // decode a small file whole at once, its pieces side by side.
        if (!loadAsked_.exchange(true)) reader_->LoadData(offset_, size_);
        // `offset_` is where the file starts in the data track, `offset` the place within the
        // file.
        return reader_->ReadData(offset_ + offset, count, out);
    }

private:
    int64_t offset_;
    // The atomic exchange lets just one read ask for the load, even when several threads start
    // reading the same source together.
    std::atomic<bool> loadAsked_{false};
};

// AIFF stores its numbers high byte first, whatever the host's order.
void PutBe32(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

class TrackAiffSource : public InImageSource {
public:
    // `size` must come from TrackAiffSize, which keeps it within the 32-bit fields filled here.
    // The fields take 54 bytes: FORM at 0, COMM at 12, SSND at 38, then the samples. One sector of
    // 2352 bytes gives a size of 2406, a FORM length of 2398, 588 sample frames and an SSND length
    // of 2360.
    TrackAiffSource(std::shared_ptr<DiscReader> reader, DiscTrack track, int64_t size, std::string name)
        : InImageSource(std::move(reader), size, std::move(name)), track_(track) {
        const uint32_t dataBytes = static_cast<uint32_t>(size - kTrackAiffHeaderBytes);
        uint8_t* h = header_.data();
        std::memcpy(h, "FORM", 4);
        // A chunk's length leaves out its own 8-byte name and length.
        PutBe32(h + 4, static_cast<uint32_t>(size - 8));
        std::memcpy(h + 8, "AIFFCOMM", 8);
        PutBe32(h + 16, 18);
        h[20] = 0, h[21] = 2;                          // channels
        PutBe32(h + 22, dataBytes / 4);                // frames
        h[26] = 0, h[27] = 16;                         // bits a sample
        // 44,100 as an 80-bit extended float: exponent 15 + bias, then the mantissa.
        const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
        std::memcpy(h + 28, rate, sizeof rate);
        std::memcpy(h + 38, "SSND", 4);
        // The offset and block size fields count as part of this chunk, hence the 8 more.
        PutBe32(h + 42, dataBytes + 8);
        PutBe32(h + 46, 0);  // offset
        PutBe32(h + 50, 0);  // block size
    }

protected:
    // Serves the header part first, then samples, which CD audio keeps low byte first and AIFF
    // high byte first. With a 54-byte header, 4 bytes from 57 are sample bytes 3-6: bytes 2-7 are
    // read, swapped in pairs, and copied out from index 1.
    Status ReadInside(int64_t offset, std::size_t count, uint8_t* out) override {
        std::size_t done = 0;
        if (offset < kTrackAiffHeaderBytes) {
            done = std::min<std::size_t>(count, static_cast<std::size_t>(kTrackAiffHeaderBytes - offset));
            std::memcpy(out, header_.data() + offset, done);
        }
        if (done == count) return {};
        // Samples are swapped in whole pairs, so the read starts and ends on a sample.
        const int64_t from = offset + static_cast<int64_t>(done) - kTrackAiffHeaderBytes;
        const int64_t alignedFrom = from & ~int64_t{1};
        const int64_t to = from + static_cast<int64_t>(count - done);
        // Rounding up cannot pass the end of the track, whose length is a whole number of sectors
        // of an even size.
        const int64_t alignedTo = (to + 1) & ~int64_t{1};
        std::vector<uint8_t> samples(static_cast<std::size_t>(alignedTo - alignedFrom));
        if (Status read = reader_->ReadAudio(track_, alignedFrom, samples.size(), samples.data()); !read) return read;
        for (std::size_t i = 0; i + 1 < samples.size(); i += 2) std::swap(samples[i], samples[i + 1]);
        std::memcpy(out + done, samples.data() + (from - alignedFrom), count - done);
        return {};
    }

private:
    DiscTrack track_;
    std::array<uint8_t, kTrackAiffHeaderBytes> header_{};
};

}  // namespace

std::shared_ptr<ByteSource> MakeDiscFileSource(std::shared_ptr<DiscReader> reader, int64_t offset, int64_t size,
                                               std::string name) {
    return std::make_shared<DiscFileSource>(std::move(reader), offset, size, std::move(name));
}

Result<int64_t> TrackAiffSize(const DiscTrack& track) {
    const int64_t size = int64_t{track.sectorCount} * kRawSectorBytes + kTrackAiffHeaderBytes;
    // The chunk lengths are 32-bit, so the whole file must fit in one.
    if (size > int64_t{UINT32_MAX})
        return MakeError(ErrorCode::TooLarge, "track " + std::to_string(track.number) + " is too long for a sound file");
    return size;
}

Result<std::shared_ptr<ByteSource>> MakeTrackAiffSource(std::shared_ptr<DiscReader> reader, const DiscTrack& track,
                                                        std::string name) {
    // Checked before the source is built, because its constructor narrows the size to 32 bits
    // without a test.
    Result<int64_t> size = TrackAiffSize(track);
    if (!size) return std::move(size).error().InFile(name);
    return std::shared_ptr<ByteSource>(std::make_shared<TrackAiffSource>(std::move(reader), track, *size, std::move(name)));
}

}  // namespace tarnwick
