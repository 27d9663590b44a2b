#pragma once
// Planning the discs `pack` writes: a fresh disc laid out from a tree of files, or a disc
// made like an image, whose files are replaced, added or taken out and whose every other
// sector is the image's.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "disc/disc_image.h"
#include "disc/disc_plan.h"

namespace tarnwick {

// A file to put on the disc.
struct PackFile {
    std::vector<std::string> path;  // its names inside the image, from the root
    std::string source;             // the file that holds its bytes
    int64_t size = 0;
};

// A CD audio track made from the 44.1 kHz 16-bit stereo samples of a WAV file.
struct PackTrack {
    int number = 2;
    std::string source;
    int64_t offset = 0;  // of the samples
    int64_t bytes = 0;
};

struct FreshDisc {
    std::vector<std::vector<std::string>> folders;  // every folder, empty ones too, parents first
    std::vector<PackFile> files;
    std::vector<PackTrack> tracks;  // in order
    std::string identifier;         // the volume name
    // A disc label as unpack wrote it: its flags, commentary and identifiers are kept.
    std::optional<PackFile> label;
    // The ROM tags as unpack wrote them: each tag of a system file present keeps its other
    // fields, pointed at the file anew.
    std::optional<PackFile> romTags;
};

// Refused: a tree over an 80-minute CD, more entries or deeper folders than an image may
// hold, a file over the file system's 32-bit sizes.
Result<DiscPlan> PlanFreshDisc(const FreshDisc& disc);

struct LikeChanges {
    std::vector<PackFile> put;                      // replaced, or added where the image has none
    std::vector<std::vector<std::string>> removed;  // taken out
    std::vector<PackTrack> tracks;                  // audio tracks replaced, or added after the image's
    std::vector<uint32_t> pregaps;                  // of the image's audio tracks, in order
};

struct LikeReport {
    std::vector<std::string> lines;  // one a file replaced, added or removed
    bool staleSignatures = false;  // the image has a signatures file that no longer matches
};

// `image` and `sectors` are the same image opened once; `name` names it in messages. Files
// put with the bytes the image already holds are left as they are, unreported.
Result<DiscPlan> PlanLikeDisc(DiscImage& image, std::shared_ptr<SectorSource> sectors, const LikeChanges& changes,
                              LikeReport& report);

// Sectors of CD audio a WAV file's samples fill.
uint32_t TrackFrames(const PackTrack& track);

}  // namespace tarnwick
