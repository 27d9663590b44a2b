/*
 * Turns byte offsets within a track into sector reads on one shared SectorSource. ReadData and
 * ReadAudio both end in Read, which differs for them only in sector size and source call. The
 * read-ahead, load and span requests go through DataRun, which rounds a byte range out to whole
 * sectors. The reads and the two hints take the mutex around their calls to the source.
 */
#include "disc/disc_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tarnwick {

namespace {

const DiscTrack* FirstDataTrack(const std::vector<DiscTrack>& tracks) {
    for (const DiscTrack& track : tracks)
        if (track.kind == TrackKind::Data) return &track;
    return nullptr;
}

}  // namespace

DiscReader::DiscReader(std::shared_ptr<SectorSource> sectors, std::string name)
    : sectors_(std::move(sectors)), name_(std::move(name)) {
    // Uses the member, as the parameter has already been moved from. Without a data track
    // dataBytes_ stays 0, and DataRun then refuses every range.
    if (const DiscTrack* data = FirstDataTrack(sectors_->Tracks()))
        dataBytes_ = int64_t{data->sectorCount} * kDataSectorBytes;
}

Status DiscReader::ReadData(int64_t offset, std::size_t count, uint8_t* out) {
    const DiscTrack* data = FirstDataTrack(sectors_->Tracks());
    if (!data) return MakeError(ErrorCode::BadData, "the image has no data track").InFile(name_);
    return Read(*data, kDataSectorBytes, offset, count, out);
}

Status DiscReader::ReadAudio(const DiscTrack& track, int64_t offset, std::size_t count, uint8_t* out) {
    return Read(track, kRawSectorBytes, offset, count, out);
}

std::optional<SectorRun> DiscReader::DataRun(int64_t offset, int64_t count) const {
    if (offset < 0 || count <= 0 || offset > dataBytes_ || count > dataBytes_ - offset) return std::nullopt;
    const int64_t first = offset / kDataSectorBytes;
    // The end is rounded up to a sector edge. With 2048-byte sectors, 2000 bytes from 3000 touch
    // sectors 1 and 2: 7047 / 2048 is 3, less the first sector, 1, gives a count of 2.
    return SectorRun{static_cast<uint32_t>(first),
                     static_cast<uint32_t>((offset + count + kDataSectorBytes - 1) / kDataSectorBytes - first)};
}

void DiscReader::ReadAheadData(const std::vector<std::pair<int64_t, int64_t>>& ranges) {
    std::vector<SectorRun> runs;
    // Ranges that are empty or outside the track are dropped; the rest keep their order, likeliest
    // first.
    for (const auto& [offset, count] : ranges)
        if (const std::optional<SectorRun> run = DataRun(offset, count)) runs.push_back(*run);
    std::lock_guard lock(mutex_);
    sectors_->ReadAheadData(runs);
}

void DiscReader::LoadData(int64_t offset, int64_t count) {
    const std::optional<SectorRun> run = DataRun(offset, count);
    if (!run) return;
    std::lock_guard lock(mutex_);
    sectors_->LoadDataSectors(*run);
}

std::optional<FileSpan> DiscReader::DataSpan(int64_t offset, int64_t count) const {
    const std::optional<SectorRun> run = DataRun(offset, count);
    if (!run) return std::nullopt;
    std::optional<FileSpan> span = sectors_->DataSpan(*run);
    // The source's span begins at the start of a sector, so the offset within that sector is
    // added: 952 for byte 3000.
    if (span) span->offset += offset % kDataSectorBytes;
    return span;
}

Status DiscReader::Read(const DiscTrack& track, uint32_t sectorBytes, int64_t offset, std::size_t count,
                        uint8_t* out) {
    const int64_t trackBytes = int64_t{track.sectorCount} * sectorBytes;
    if (offset < 0 || offset > trackBytes || static_cast<int64_t>(count) > trackBytes - offset)
        return MakeError(ErrorCode::BadData, "a read past the end of track " + std::to_string(track.number))
            .InFile(name_)
            .AtOffset(offset);
    const auto sectors = [&](uint32_t first, uint32_t n, uint8_t* to) {
        return track.kind == TrackKind::Data ? sectors_->ReadDataSectors(first, n, to)
                                             : sectors_->ReadAudioSectors(track, first, n, to);
    };
    // Held for the whole request, so its pieces are not interleaved with another read. The mutex
    // is not recursive: nothing called from here may come back into a locking method.
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> partial;
    while (count > 0) {
        const uint32_t sector = static_cast<uint32_t>(offset / sectorBytes);
        const std::size_t within = static_cast<std::size_t>(offset % sectorBytes);
        Status read;
        std::size_t done = 0;
        // An unaligned head or tail goes through `partial`. With 2048-byte sectors, 5000 bytes
        // from 3000 take 1096 from sector 1, all of sector 2 directly, then 1856 from sector 3. If
        // a later piece fails, the earlier ones are already in `out`.
        if (within == 0 && count >= sectorBytes) {
            // Whole sectors straight into the caller's buffer.
            const uint32_t whole = static_cast<uint32_t>(std::min<std::size_t>(count / sectorBytes, UINT32_MAX));
            read = sectors(sector, whole, out);
            done = std::size_t{whole} * sectorBytes;
        } else {
            partial.resize(sectorBytes);
            read = sectors(sector, 1, partial.data());
            done = std::min<std::size_t>(count, sectorBytes - within);
            if (read) std::memcpy(out, partial.data() + within, done);
        }
        if (!read) return read;
        out += done;
        offset += static_cast<int64_t>(done);
        count -= done;
    }
    return {};
}

}  // namespace tarnwick
