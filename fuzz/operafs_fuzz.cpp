// Bytes read as a 3DO disc image: the label, every folder the walk reaches, and every file
// opened and read whole. Holds that a walk ends, that a file reads exactly its size, and
// that nothing reads outside the image.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "disc/disc_image.h"
#include "disc/entry_name.h"
#include "fuzz/fuzz_support.h"

namespace {

// The input as the 2048-byte sectors of an ISO, kept in memory so that a run costs no file.
class MemorySectors : public tarnwick::SectorSource {
public:
    MemorySectors(const uint8_t* data, std::size_t size)
        : data_(data), tracks_{{1, tarnwick::TrackKind::Data, static_cast<uint32_t>(size / tarnwick::kDataSectorBytes)}} {}

    const std::vector<tarnwick::DiscTrack>& Tracks() const override { return tracks_; }
    tarnwick::Status ReadDataSectors(uint32_t first, uint32_t count, uint8_t* out) override {
        if (uint64_t{first} + count > tracks_[0].sectorCount) tarnwick::fuzz::Fail("a read past the data track");
        std::memcpy(out, data_ + std::size_t{first} * tarnwick::kDataSectorBytes, std::size_t{count} * tarnwick::kDataSectorBytes);
        return {};
    }
    tarnwick::Status ReadAudioSectors(const tarnwick::DiscTrack&, uint32_t, uint32_t, uint8_t*) override {
        tarnwick::fuzz::Fail("an audio read of a disc without audio");
    }

private:
    const uint8_t* data_;
    std::vector<tarnwick::DiscTrack> tracks_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    Result<std::shared_ptr<DiscImage>> image = DiscImage::FromSectors(std::make_shared<MemorySectors>(data, size), "f.iso");
    if (!image) {
        if (image.error().cause.empty()) fuzz::Fail("an error without a cause");
        return 0;
    }
    std::vector<std::string> warnings;
    std::size_t visits = 0;
    std::vector<uint8_t> buffer;
    const Status walked = (*image)->Walk("", [&](const std::vector<std::string>& folders, const DiscEntry& entry) -> Status {
        if (++visits > kMaxWalkEntries) fuzz::Fail("a walk past its entry limit");
        if (entry.IsFolder()) return {};
        Result<std::shared_ptr<ByteSource>> file = (*image)->OpenEntry(entry, ShownEntryPath(folders, entry.record.name));
        if (!file) return {};
        // The file's bytes lie inside the image, so a small image holds only small files.
        if ((*file)->Size() > static_cast<int64_t>(size) + 64) fuzz::Fail("a file larger than the image");
        buffer.resize(static_cast<std::size_t>((*file)->Size()));
        Result<std::size_t> got = (*file)->ReadAt(0, buffer.data(), buffer.size());
        if (got && *got != buffer.size()) fuzz::Fail("a file read short");
        return {};
    }, warnings);
    if (!walked && walked.error().cause.empty()) fuzz::Fail("an error without a cause");
    return 0;
}
