/*
 * Serves the sectors of a disc whose tracks are stored in plain files, by turning a sector number
 * within a track into a byte offset in one file. Make settles the data track once, and the data
 * methods then work on that extent alone, while the audio and raw lookups search the extents by
 * track number. Both read paths end in ReadRaw, which holds the bounds check and names the file in
 * its errors. The span methods read nothing: they answer with a descriptor and an offset, or with
 * nullopt where the stored layout does not suit the request.
 */
#include "disc/track_map_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace tarnwick {

namespace {

constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr uint32_t kRawHeaderBytes = 16;
// Raw sectors are read this many at a time, so a long read needs no buffer of its size.
constexpr uint32_t kRawBatch = 64;

// Each nibble must be a decimal digit: 0x59 gives 59, while 0x5A gives -1.
int Bcd(uint8_t value) {
    const int high = value >> 4, low = value & 0x0F;
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

}  // namespace

bool IsMode1Sector(const uint8_t* sector) {
    return std::memcmp(sector, kSync, sizeof kSync) == 0 && sector[15] == 1;
}

int64_t RawSectorAddress(const uint8_t* sector) {
    const int minute = Bcd(sector[12]), second = Bcd(sector[13]), frame = Bcd(sector[14]);
    if (minute < 0 || second < 0 || frame < 0) return -1;
    // There are 75 frames to a second, so the lead-in is 150 frames: 00:02:16 gives 2 * 75 + 16 -
    // 150 = 16.
    return (int64_t{minute} * 60 + second) * 75 + frame - 150;
}

Result<TrackMapSource> TrackMapSource::Make(std::vector<File> files, std::vector<std::string> names,
                                            std::vector<TrackExtent> extents) {
    TrackMapSource source;
    const auto data = std::find_if(extents.begin(), extents.end(),
                                   [](const TrackExtent& e) { return e.track.kind == TrackKind::Data; });
    if (data == extents.end()) return MakeError(ErrorCode::NotThisKind, "the disc has no data track");
    // Kept as an index, which still holds once the vector is moved into the source.
    source.data_ = static_cast<std::size_t>(data - extents.begin());
    // The tracks must be copied out before the extents are moved away below.
    for (const TrackExtent& extent : extents) source.tracks_.push_back(extent.track);
    source.files_ = std::move(files);
    source.names_ = std::move(names);
    source.extents_ = std::move(extents);
    return source;
}

Status TrackMapSource::ReadRaw(const TrackExtent& extent, uint32_t first, uint32_t count, uint8_t* out) {
    // The sum is taken in 64 bits, as in 32 a `first` near the top of the range would wrap to a
    // small number and pass.
    if (uint64_t{first} + count > extent.track.sectorCount)
        return MakeError(ErrorCode::BadData, "sector " + std::to_string(uint64_t{first} + count - 1) + " of track " +
                                                 std::to_string(extent.track.number) + " lies past its end")
            .InFile(names_[extent.file]);
    const int64_t bytes = int64_t{count} * extent.sectorBytes;
    const int64_t at = extent.offset + int64_t{first} * extent.sectorBytes;
    const int64_t got = files_[extent.file].ReadAt(at, out, static_cast<std::size_t>(bytes));
    if (got < 0) return SystemError(ErrorCode::CannotOpen, errno).InFile(names_[extent.file]);
    // A short read means the file ended early; `at + got` is the first byte that is missing.
    if (got != bytes)
        return MakeError(ErrorCode::BadData, "the image ends inside track " + std::to_string(extent.track.number))
            .InFile(names_[extent.file])
            .AtOffset(at + got);
    return {};
}

Status TrackMapSource::ReadDataSectors(uint32_t first, uint32_t count, uint8_t* out) {
    const TrackExtent& extent = extents_[data_];
    // Sectors that hold user data alone go straight to `out` in one read.
    if (extent.sectorBytes == kDataSectorBytes) return ReadRaw(extent, first, count, out);
    // Raw sectors: the user data sits after the sync pattern and header of each.
    std::unique_ptr<uint8_t[]> batch(new uint8_t[std::size_t{kRawBatch} * kRawSectorBytes]);
    // 150 sectors are read as 64, 64 and 22. Bounds are checked batch by batch, so a failing call
    // may already have filled the start of `out`.
    while (count > 0) {
        const uint32_t n = std::min(count, kRawBatch);
        if (Status read = ReadRaw(extent, first, n, batch.get()); !read) return read;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* sector = batch.get() + std::size_t{i} * kRawSectorBytes;
            if (!IsMode1Sector(sector))
                return MakeError(ErrorCode::BadData, "sector " + std::to_string(first + i) +
                                                         " of the data track is not a Mode 1 sector")
                    .InFile(names_[extent.file])
                    .AtOffset(extent.offset + int64_t{first + i} * kRawSectorBytes);
            std::memcpy(out + std::size_t{i} * kDataSectorBytes, sector + kRawHeaderBytes, kDataSectorBytes);
        }
        first += n;
        count -= n;
        out += std::size_t{n} * kDataSectorBytes;
    }
    return {};
}

std::optional<FileSpan> TrackMapSource::DataSpan(const SectorRun& run) const {
    const TrackExtent& extent = extents_[data_];
    // In a raw track headers lie between the sectors' user data, so no single span of the file
    // covers it.
    if (extent.sectorBytes != kDataSectorBytes || uint64_t{run.first} + run.count > extent.track.sectorCount)
        return std::nullopt;
    return FileSpan{files_[extent.file].fd(), extent.offset + int64_t{run.first} * kDataSectorBytes};
}

std::optional<FileSpan> TrackMapSource::RawSpan(const DiscTrack& track, const SectorRun& run) const {
    for (const TrackExtent& extent : extents_)
        if (extent.track.number == track.number && extent.sectorBytes == kRawSectorBytes &&
            uint64_t{run.first} + run.count <= extent.track.sectorCount)
            return FileSpan{files_[extent.file].fd(), extent.offset + int64_t{run.first} * kRawSectorBytes};
    return std::nullopt;
}

Status TrackMapSource::ReadAudioSectors(const DiscTrack& track, uint32_t first, uint32_t count, uint8_t* out) {
    // The kind is tested too, so a data track's number ends in the error below.
    for (const TrackExtent& extent : extents_)
        if (extent.track.number == track.number && extent.track.kind == TrackKind::Audio)
            return ReadRaw(extent, first, count, out);
    return MakeError(ErrorCode::Usage, "the disc has no audio track " + std::to_string(track.number));
}

}  // namespace tarnwick
