/*
 * Plans a disc's data track as runs of sectors and reads stretches of the planned disc back as raw
 * CD frames. SectorMap keeps runs that do not overlap: Place cuts away what a new run covers, and
 * Runs turns the map into a gapless list fit for a DiscPlan, while ImageAsPlan builds a plan
 * straight from an image's tracks. PlanReader holds only a reference to its plan, so the plan must
 * outlive it. ReadFrames splits a request at run and track edges and passes the pieces to
 * ReadRawData, which may fall back on ReadData, or to ReadAudio.
 */
#include "disc/disc_plan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "core/file.h"
#include "disc/raw_sector.h"

namespace tarnwick {

void SectorMap::Place(PlannedRun run) {
    if (run.count == 0) return;
    const uint32_t end = run.first + run.count;
    // A run that starts before the new one and reaches into it keeps its head, and its tail
    // when it reaches past.
    auto at = runs_.lower_bound(run.first);
    // Runs do not overlap, so of those starting earlier only the nearest can reach into the new
    // one. Placing 10 sectors at 40 over a run of 100 from 0 leaves 0-39, the new 40-49 and a tail
    // of 50 sectors from 50.
    if (at != runs_.begin()) {
        auto before = std::prev(at);
        PlannedRun& old = before->second;
        if (old.first + old.count > run.first) {
            if (old.first + old.count > end) {
                PlannedRun tail = old;
                tail.first = end;
                tail.count = old.first + old.count - end;
                runs_.emplace(end, std::move(tail));
            }
            // Shortened only after the tail is made, since the tail's length comes from the old
            // count.
            old.count = run.first - old.first;
        }
    }
    // Runs that start under the new one go; one that reaches past its end comes back as the
    // remainder. With the new run ending at 50, an old run of 20 from 45 returns as 15 from 50,
    // and nothing later can start before 50, so the loop stops.
    while (at != runs_.end() && at->first < end) {
        PlannedRun old = std::move(at->second);
        at = runs_.erase(at);
        if (old.first + old.count > end) {
            // The count must be worked out before the start moves, as it needs the old start.
            old.count = old.first + old.count - end;
            old.first = end;
            runs_.emplace(end, std::move(old));
            break;
        }
    }
    // Only image sectors and zeros are ever cut: files and made blocks are placed on free
    // sectors or over the image's.
    runs_.emplace(run.first, std::move(run));
}

uint32_t SectorMap::End() const {
    return runs_.empty() ? 0 : runs_.rbegin()->second.first + runs_.rbegin()->second.count;
}

// The list covers sectors 0 up to `sectors` without gaps, which the search in ReadFrames relies
// on. A lone run of 5 at 10 with `sectors` 20 gives zeros 0-9, the run 10-14 and zeros 15-19. Runs
// starting at or past the limit are dropped and one crossing it is cut short.
std::vector<PlannedRun> SectorMap::Runs(uint32_t sectors) const {
    std::vector<PlannedRun> out;
    uint32_t next = 0;
    const auto zeros = [&](uint32_t upTo) {
        if (upTo > next) out.push_back({PlannedRun::From::Zeros, next, upTo - next, nullptr, {}, 0});
    };
    for (const auto& [first, run] : runs_) {
        if (first >= sectors) break;
        zeros(first);
        PlannedRun kept = run;
        kept.count = std::min(kept.count, sectors - first);
        out.push_back(std::move(kept));
        next = first + out.back().count;
    }
    zeros(sectors);
    return out;
}

uint64_t PlanFrames(const DiscPlan& plan) {
    uint64_t frames = plan.dataSectors;
    for (const PlannedAudio& track : plan.audio) frames += uint64_t{track.pregap} + track.frames;
    return frames;
}

// A pregap listed as 0 is kept as 0; only tracks beyond the end of the list get the defaults.
uint32_t AudioPregap(const std::vector<uint32_t>& pregaps, std::size_t index) {
    return index < pregaps.size() ? pregaps[index] : (index == 0 ? kAudioPregapFrames : 0);
}

DiscPlan ImageAsPlan(std::shared_ptr<SectorSource> image, std::string name, const std::vector<uint32_t>& pregaps) {
    DiscPlan plan;
    for (const DiscTrack& track : image->Tracks()) {
        if (track.kind == TrackKind::Data) {
            // Only the first data track is taken; later ones are left out of the plan.
            if (plan.runs.empty()) {
                plan.dataSectors = track.sectorCount;
                plan.runs.push_back({PlannedRun::From::Image, 0, track.sectorCount, nullptr, {}, 0});
            }
            continue;
        }
        PlannedAudio audio;
        audio.number = track.number;
        audio.pregap = AudioPregap(pregaps, plan.audio.size());
        audio.frames = track.sectorCount;
        audio.fromImage = true;
        plan.audio.push_back(std::move(audio));
    }
    // Moved only after the loop, which still reads the image's tracks.
    plan.image = std::move(image);
    plan.imageName = std::move(name);
    return plan;
}

const DiscTrack* PlanReader::ImageTrack(int number) const {
    for (const DiscTrack& track : plan_.image->Tracks())
        if (track.number == number) return &track;
    return nullptr;
}

// `first` and `count` must stay inside the run, as ReadFrames ensures: the copy from made bytes
// does not check them.
Status PlanReader::ReadData(const PlannedRun& run, uint32_t first, uint32_t count, uint8_t* out) {
    const std::size_t bytes = std::size_t{count} * kDataSectorBytes;
    switch (run.from) {
    case PlannedRun::From::Zeros:
        std::memset(out, 0, bytes);
        return {};
    case PlannedRun::From::Bytes:
        std::memcpy(out, run.bytes->data() + std::size_t{first} * kDataSectorBytes, bytes);
        return {};
    case PlannedRun::From::Image:
        if (Status read = plan_.image->ReadDataSectors(run.first + first, count, out); !read)
            return std::move(read).error().InFile(plan_.imageName);
        return {};
    case PlannedRun::From::File: {
        File file = File::OpenRead(run.path);
        if (!file.IsOpen()) return OpenReadError(errno).InFile(run.path);
        const int64_t at = int64_t{first} * kDataSectorBytes;
        // The part of the request the file still covers, 0 when it starts past the file's end.
        // With 2048-byte sectors, sector 2 of a 5000-byte file starts at 4096, so 904 bytes are
        // read and 1144 zeros follow.
        const std::size_t want = static_cast<std::size_t>(std::clamp<int64_t>(run.size - at, 0, int64_t(bytes)));
        const int64_t got = file.ReadAt(at, out, want);
        if (got < 0) return SystemError(ErrorCode::CannotOpen, errno).InFile(run.path);
        // The run's length was fixed when the disc was planned, so a file that has since shrunk or
        // grown is refused rather than written cut or padded.
        if (static_cast<std::size_t>(got) != want || file.Size() != run.size)
            return MakeError(ErrorCode::BadData, "it changed while the disc was written").InFile(run.path);
        std::memset(out + want, 0, bytes - want);
        return {};
    }
    }
    return {};
}

// Copies raw image sectors straight from the file that holds them when the image can point to
// them. Otherwise, for other kinds of run too, it reads the user data and builds Mode 1 sectors
// around it, addressed by their place on the output disc.
Status PlanReader::ReadRawData(const PlannedRun& run, uint32_t first, uint32_t count, uint8_t* out) {
    // Image sectors keep their places, so their headers' addresses still hold.
    if (run.from == PlannedRun::From::Image) {
        const DiscTrack* data = nullptr;
        for (const DiscTrack& track : plan_.image->Tracks())
            if (!data && track.kind == TrackKind::Data) data = &track;
        if (data) {
            if (const std::optional<FileSpan> span = plan_.image->RawSpan(*data, {run.first + first, count})) {
                const int64_t bytes = int64_t{count} * kRawSectorBytes;
                int64_t done = 0;
                // pread may return less than asked for, so the loop carries on from what has
                // arrived; 0 means the file has ended.
                while (done < bytes) {
                    const ssize_t got = pread(span->fd, out + done, static_cast<std::size_t>(bytes - done),
                                              span->offset + done);
                    if (got <= 0)
                        return MakeError(ErrorCode::BadData, "the image ends inside its data track").InFile(plan_.imageName);
                    done += got;
                }
                return {};
            }
        }
    }
    std::vector<uint8_t> cooked(std::size_t{count} * kDataSectorBytes);
    if (Status read = ReadData(run, first, count, cooked.data()); !read) return read;
    for (uint32_t i = 0; i < count; ++i)
        MakeMode1Sector(run.first + first + i, cooked.data() + std::size_t{i} * kDataSectorBytes,
                        out + std::size_t{i} * kRawSectorBytes);
    return {};
}

Status PlanReader::ReadAudio(const PlannedAudio& track, uint32_t first, uint32_t count, uint8_t* out) {
    // Frames of this request that fall in the pregap. With a pregap of 150, 5 frames from 148 give
    // 2 silent ones, then 3 from the track's own frame 0.
    const uint32_t silent = first < track.pregap ? std::min(count, track.pregap - first) : 0;
    std::memset(out, 0, std::size_t{silent} * kRawSectorBytes);
    first += silent;
    count -= silent;
    out += std::size_t{silent} * kRawSectorBytes;
    if (count == 0) return {};
    const uint32_t from = first - track.pregap;
    if (track.fromImage) {
        const DiscTrack* source = ImageTrack(track.number);
        if (!source) return MakeError(ErrorCode::Usage, "no track " + std::to_string(track.number)).InFile(plan_.imageName);
        if (Status read = plan_.image->ReadAudioSectors(*source, from, count, out); !read)
            return std::move(read).error().InFile(plan_.imageName);
        return {};
    }
    File file = File::OpenRead(track.path);
    if (!file.IsOpen()) return OpenReadError(errno).InFile(track.path);
    const int64_t bytes = int64_t{count} * kRawSectorBytes;
    const int64_t got = file.ReadAt(track.offset + int64_t{from} * kRawSectorBytes, out, static_cast<std::size_t>(bytes));
    if (got < 0) return SystemError(ErrorCode::CannotOpen, errno).InFile(track.path);
    // The last frame is filled with silence.
    std::memset(out + got, 0, static_cast<std::size_t>(bytes - got));
    return {};
}

// Each round serves one piece lying within a single run or audio track. With 1000 data sectors, 5
// frames from 998 become 2 data frames, then 3 from the first audio track, if it is that long.
Status PlanReader::ReadFrames(uint64_t first, uint32_t count, uint8_t* out) {
    while (count > 0) {
        uint64_t start = 0;
        uint32_t n = 0;
        Status read;
        if (first < plan_.dataSectors) {
            // Finds the first run starting after the frame and steps back to the one that holds
            // it. This needs the runs sorted, gapless and starting at sector 0.
            const auto run = std::upper_bound(plan_.runs.begin(), plan_.runs.end(), first,
                                              [](uint64_t at, const PlannedRun& r) { return at < r.first; }) - 1;
            const uint32_t within = static_cast<uint32_t>(first - run->first);
            n = std::min(count, run->count - within);
            read = ReadRawData(*run, within, n, out);
        } else {
            start = plan_.dataSectors;
            for (const PlannedAudio& track : plan_.audio) {
                const uint64_t end = start + track.pregap + track.frames;
                if (first < end) {
                    n = static_cast<uint32_t>(std::min<uint64_t>(count, end - first));
                    read = ReadAudio(track, static_cast<uint32_t>(first - start), n, out);
                    break;
                }
                start = end;
            }
            // n is still 0 only when no track holds the frame; without this return the loop would
            // never advance.
            if (n == 0) return MakeError(ErrorCode::Usage, "a frame past the end of the disc");
        }
        if (!read) return read;
        first += n;
        count -= n;
        out += std::size_t{n} * kRawSectorBytes;
    }
    return {};
}

}  // namespace tarnwick
