#pragma once
// Exporting everything a disc, folder or set of files holds into a folder of files any
// computer opens: pictures as PNG, animations as animated PNG, films as movies, sounds as
// FLAC, BIG archives member by member, and every other file copied as it is; with a
// manifest of where each output came from and pages to browse them. The run prints
// nothing: it reports through its callbacks, which the command line and the window present.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "core/byte_source.h"
#include "core/error.h"
#include "disc/disc_plan.h"
#include "load/frame_sequence.h"
#include "stream/film_index.h"

namespace tarnwick {

// What the readers say a file is, as the manifest names it.
// A DiscTrack row is no file of the source: it records a track of a disc image.
enum class ExportKind { Picture, Animation, Film, Sound, Track, Archive, Other, Refused, DiscTrack };
const char* ExportKindName(ExportKind kind);

// A running digest over a file's bytes.
// The encoders that live outside the library (libavformat, opened at run time).
class ExportMedia {
public:
    virtual ~ExportMedia() = default;
    // Every frame of `frames` as an animated PNG, each for its own time, played in a loop.
    virtual Status WriteAnimation(const std::string& target, FrameSequence& frames,
                                  const std::function<bool()>& cancelled) const = 0;
    // The film's frames copied and its sound, as a Matroska file.
    virtual Status WriteFilm(const std::string& target, ByteSource& stream, const FilmIndex& film,
                             const Sound* sound) const = 0;
    // The film encoded for browsers (VP9 and Opus in WebM).
    virtual Status WriteWebFilm(const std::string& target, std::shared_ptr<ByteSource> stream, const Sound* sound,
                                const std::function<bool()>& cancelled) const = 0;
};

// One file to export: its bytes and its place below the output folder.
struct ExportItem {
    std::shared_ptr<ByteSource> source;
    std::string place;  // '/'-separated, made safe
    bool track = false;  // a CD audio track of an image
};

// A track of a disc image as a split BIN/CUE holds it in a file of its own: raw 2352-byte
// sectors, an audio track's pregap first; its digests are those disc preservation lists give.
struct ExportTrackDigest {
    int number = 1;
    TrackKind kind = TrackKind::Data;
    std::string file;     // "IMAGE (Track NN).bin", below the source's place in the output
    uint32_t sectors = 0;  // the pregap's included
    uint32_t pregap = 0;
    int64_t size = 0;
    uint32_t crc32 = 0;
    std::string sha1;
};

// The facts of the source as a whole, for the top of the manifest and the pages.
struct ExportSourceFacts {
    std::string path;
    std::string description;  // what `info` says of it; empty for files and folders
    std::vector<std::pair<std::string, std::string>> fields;  // volume name, identifiers, tracks
    std::vector<ExportTrackDigest> tracks;                    // of a disc image, once the run has read them
};

// A disc image whose tracks the run digests, and the source it is.
struct ExportDisc {
    std::size_t source = 0;  // in ExportPlan::sources
    std::string stem;        // the image's name, without its extension, after the source's place
    DiscPlan tracks;
};

struct ExportPlan {
    std::vector<ExportItem> items;
    std::vector<ExportSourceFacts> sources;
    std::vector<ExportDisc> discs;
    std::vector<std::string> warnings;
    std::vector<std::string> inputFiles;  // the files on disk read, never written over
    uint64_t bytes = 0;
};

// A row of the manifest.
struct ExportedFile {
    std::string place;
    int64_t size = 0;
    uint32_t crc32 = 0;
    std::string sha1;
    ExportKind kind = ExportKind::Other;
    std::string description;           // the one line `info` gives; empty when none reads it
    std::vector<std::string> outputs;  // below the output folder
    std::string copiedWhy;             // why the file was only copied
};

struct ExportProgress {
    std::size_t filesDone = 0, files = 0;
    uint64_t bytesDone = 0, bytes = 0;
    std::string current;  // the place of a file at work
};

struct ExportOptions {
    std::string folder;
    int jobs = 1;
    bool web = true;      // WebM films beside the Matroska ones
    bool resume = false;  // files whose outputs and rows are there already are kept
    const ExportMedia* media = nullptr;
    // Called often, from any worker, never at once.
    std::function<void(const ExportProgress&)> progress;
    // Set (by Ctrl+C, or a Cancel button) to stop: no file is left half written.
    const std::atomic<bool>* cancel = nullptr;
};

struct ExportReport {
    std::vector<ExportedFile> files;  // in plan order, those finished
    std::vector<Error> errors;        // files whose outputs could not be written
    bool cancelled = false;
    // A write failed for the output's sake (no space): the run ended there.
    bool stopped = false;
};

// The files of each source: a disc image (its tree and its CD audio tracks), IMAGE:/folder,
// a folder, or a file. One source's tree is the output folder's; several go under their
// own names. Refused when a source cannot be read, or the output folder lies inside one.
Result<ExportPlan> PlanExport(const std::vector<std::string>& sources, const std::string& folder);

// Writes the plan's outputs, the manifest and the pages into options.folder.
ExportReport RunExport(const ExportPlan& plan, const ExportOptions& options);

}  // namespace tarnwick
