#pragma once
// A disc to be written, planned before a byte of it is: where each sector of its data track
// comes from (the sectors of an image, bytes made for it, a file, or zeros) and what its
// CD audio tracks hold. Writers stream it; nothing holds the whole disc in memory.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "disc/sector_source.h"

namespace tarnwick {

// Blocks of a disc of 80 minutes, its data and audio together.
constexpr uint32_t kCdFrames80Minutes = 80 * 60 * 75;
// The silence before an audio track that follows the data track.
constexpr uint32_t kAudioPregapFrames = 150;

struct PlannedRun {
    enum class From { Image, Bytes, File, Zeros };
    From from = From::Zeros;
    uint32_t first = 0;  // the output's data sector; image sectors keep their places
    uint32_t count = 0;
    std::shared_ptr<const std::vector<uint8_t>> bytes;  // Bytes: count sectors' worth
    std::string path;                                   // File: `size` bytes of `path`, zeros after
    int64_t size = 0;
};

struct PlannedAudio {
    int number = 2;
    uint32_t pregap = kAudioPregapFrames;  // frames of silence before the track
    uint32_t frames = 0;
    bool fromImage = false;  // the image's track `number`, else the WAV file `path`
    std::string path;
    int64_t offset = 0;  // where the WAV file's samples start
};

struct DiscPlan {
    uint32_t dataSectors = 0;
    std::vector<PlannedRun> runs;  // in order, each after the last, covering the data track
    std::vector<PlannedAudio> audio;
    std::shared_ptr<SectorSource> image;  // for runs and tracks taken from an image
    std::string imageName;                // names it in messages
};

// The runs of a data track being planned: a run placed over others takes their sectors.
class SectorMap {
public:
    void Place(PlannedRun run);
    // Sectors up to `sectors` that no run holds are zeros.
    std::vector<PlannedRun> Runs(uint32_t sectors) const;
    uint32_t End() const;

private:
    std::map<uint32_t, PlannedRun> runs_;  // by first sector
};

// Reads the planned disc's sectors as the writers need them.
class PlanReader {
public:
    explicit PlanReader(const DiscPlan& plan) : plan_(plan) {}
    // `count` user-data sectors of `run` from its sector `first` (counted in the run).
    Status ReadData(const PlannedRun& run, uint32_t first, uint32_t count, uint8_t* out);
    // `count` raw frames of `run` from `first`: image sectors as stored when the image keeps
    // them raw, others made as Mode 1 sectors.
    Status ReadRawData(const PlannedRun& run, uint32_t first, uint32_t count, uint8_t* out);
    // `count` frames of an audio track from `first`, its pregap counted first.
    Status ReadAudio(const PlannedAudio& track, uint32_t first, uint32_t count, uint8_t* out);
    // `count` frames of the whole disc from `first`, tracks one after another.
    Status ReadFrames(uint64_t first, uint32_t count, uint8_t* out);

private:
    const DiscTrack* ImageTrack(int number) const;
    const DiscPlan& plan_;
};

// Frames of the whole disc, pregaps included.
uint64_t PlanFrames(const DiscPlan& plan);

// The pregap of the image's audio track `index` (counted among its audio tracks): as
// `pregaps` gives it, else two seconds before the first and none before the others.
uint32_t AudioPregap(const std::vector<uint32_t>& pregaps, std::size_t index);

// The image's tracks as they stand: its data track sector for sector, each audio track
// after its pregap.
DiscPlan ImageAsPlan(std::shared_ptr<SectorSource> image, std::string name, const std::vector<uint32_t>& pregaps);

}  // namespace tarnwick
