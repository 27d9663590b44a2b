/*
 * Packs a folder into a disc image, either from nothing or as a changed copy of an existing image.
 * PackDisc first scans the folder into one flat list of files and folders, then checks that the
 * output may be written, then builds a DiscPlan, and calls the writer only when the plan stands
 * and the space check has passed. With an image to follow, the folder's names are matched to that
 * image's entries by replaying unpack's naming; without one, special file names at the top of the
 * folder become the label, the ROM tags and the audio tracks.
 */
#include "service/disc_pack.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

#include "audio/wav.h"
#include "core/file.h"
#include "core/file_identity.h"
#include "core/folder_space.h"
#include "disc/disc_build.h"
#include "disc/disc_writer.h"
#include "disc/entry_name.h"
#include "disc/image_file.h"
#include "disc/operafs_write.h"
#include "service/disc_unpack.h"

namespace tarnwick {

namespace {

constexpr const char* kLabelFileName = "Disc label";
constexpr const char* kRomTagsFileName = "rom_tags";
// Sectors compared per read in SameTrack, which bounds its two buffers however long the track is.
constexpr std::size_t kCompareFrames = 64;

struct ScannedFile {
    std::vector<std::string> path;  // names under the folder
    std::string source;
    int64_t size = 0;
};

// Filled by one recursive Scan. A folder is listed before what it holds, and both lists count
// together towards the entry limit.
struct Scanned {
    std::vector<std::vector<std::string>> folders;
    std::vector<ScannedFile> files;
};

// Changes ASCII letters only, whatever the locale; bytes of other alphabets pass through, so names
// differing in the case of such letters stay different.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The lookup key for both maps of UnpackMap; it must be built the same way as the keys MapUnpacked
// stores, or no file of the folder finds its entry.
std::string LowerPath(const std::vector<std::string>& names) { return Lower(JoinImagePath(names)); }

// The length counts bytes, not characters, so a UTF-8 name can be too long with fewer than 32
// letters.
Status CheckName(const std::string& name, const std::string& where) {
    if (name.size() > kOperaNameBytes)
        return MakeError(ErrorCode::Usage, "its name is over 32 bytes, more than the disc's file system holds").InFile(where);
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // taken for control bytes.
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return MakeError(ErrorCode::Usage, "its name holds control bytes").InFile(where);
    return {};
}

// Every folder and file under `root`, in name order, links never followed.
Status Scan(const std::string& root, std::vector<std::string>& trail, Scanned& scanned) {
    // The trail's length is the depth of the folder about to be read, 0 for the root, so this also
    // bounds the recursion.
    if (trail.size() > static_cast<std::size_t>(kMaxFolderDepth))
        return MakeError(ErrorCode::TooLarge, "folders nest over 64 deep").InFile(root);
    const std::string here = trail.empty() ? root : root + "/" + JoinImagePath(trail);
    // The deleter closes the folder on every return below, errors included.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(here.c_str()), ::closedir);
    if (!dir) return SystemError(ErrorCode::CannotOpen, errno).InFile(here);
    std::vector<std::string> names;
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string name = item->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    // readdir gives names in no set order; sorting by bytes makes the same folder give the same
    // lists each time.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = here + "/" + name;
        if (Status ok = CheckName(name, path); !ok) return ok;
        // lstat looks at the link itself; stat would report its target and the link check below
        // could not work.
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) return SystemError(ErrorCode::CannotOpen, errno).InFile(path);
        // The name joins the trail before the lists copy it and before the recursion, and is
        // dropped again at the end of the loop. The error returns leave it in place, which does no
        // harm since they end the whole scan.
        trail.push_back(name);
        if (S_ISLNK(st.st_mode))
            return MakeError(ErrorCode::Refused, "a link: links are never followed onto a disc").InFile(path);
        if (S_ISDIR(st.st_mode)) {
            scanned.folders.push_back(trail);
            if (Status inner = Scan(root, trail, scanned); !inner) return inner;
        } else if (S_ISREG(st.st_mode)) {
            scanned.files.push_back({trail, path, st.st_size});
        } else {
            return MakeError(ErrorCode::Refused, "not a regular file (a FIFO, device or socket)").InFile(path);
        }
        trail.pop_back();
        // Checked after each entry, and the inner calls share the same lists, so a huge tree stops
        // the scan as soon as it passes the limit.
        if (scanned.files.size() + scanned.folders.size() > kMaxWalkEntries)
            return MakeError(ErrorCode::TooLarge, "over " + std::to_string(kMaxWalkEntries) + " files and folders").InFile(root);
    }
    return {};
}

// A disc label as unpack writes it.
bool IsLabelFile(const std::string& path) {
    // The size must match exactly before anything is read, and the bytes are parsed only after a
    // full read. A file that cannot be opened simply counts as no label.
    File file = File::OpenRead(path);
    uint8_t bytes[kOperaLabelBytes];
    return file.IsOpen() && file.Size() == static_cast<int64_t>(sizeof bytes) &&
           file.ReadAt(0, bytes, sizeof bytes) == static_cast<int64_t>(sizeof bytes) && ParseOperaLabel(bytes, sizeof bytes);
}

// "Track NN.wav" at the top of the folder: the track's number, else 0.
int TrackNumberOf(const ScannedFile& file) {
    // A "Track 02.wav" in a subfolder is an ordinary file.
    if (file.path.size() != 1) return 0;
    const std::string name = Lower(file.path.front());
    // Twelve characters are "track " (6), two digits and ".wav" (4), which puts the digits at 6
    // and 7: "Track 07.wav" gives 7. "Track 00.wav" gives 0 and so counts as no track.
    if (name.size() != 12 || !name.starts_with("track ") || !name.ends_with(".wav")) return 0;
    if (name[6] < '0' || name[6] > '9' || name[7] < '0' || name[7] > '9') return 0;
    return (name[6] - '0') * 10 + (name[7] - '0');
}

// Keeps only where the samples lie in the WAV, their offset and length; the samples themselves are
// not loaded here.
Result<PackTrack> ReadTrack(const ScannedFile& file, int number) {
    Result<WavSamples> samples = FindWavSamples(file.source);
    if (!samples) return std::move(samples).error();
    if (samples->format.rate != 44100 || samples->format.channels != 2)
        return MakeError(ErrorCode::Unsupported, "a CD audio track must be 44.1 kHz 16-bit stereo; it has " +
                                                     std::to_string(samples->format.rate) + " Hz, " +
                                                     std::to_string(samples->format.channels) + " channels")
            .InFile(file.source);
    return PackTrack{number, file.source, samples->offset, samples->bytes};
}

// Whether a WAV file holds exactly the samples of the image's track.
Result<bool> SameTrack(SectorSource& sectors, const DiscTrack& track, const PackTrack& wav) {
    // A different length settles it without reading either file. The count is widened to 64 bits
    // first, so that the product cannot overflow.
    if (wav.bytes != int64_t{track.sectorCount} * kRawSectorBytes) return false;
    File file = File::OpenRead(wav.source);
    if (!file.IsOpen()) return OpenReadError(errno).InFile(wav.source);
    std::vector<uint8_t> a(kCompareFrames * kRawSectorBytes), b(a.size());
    for (uint32_t at = 0; at < track.sectorCount; at += kCompareFrames) {
        // The last round takes what is left: 150 sectors are compared as 64, 64 and 22.
        const uint32_t n = std::min<uint32_t>(kCompareFrames, track.sectorCount - at);
        const std::size_t bytes = std::size_t{n} * kRawSectorBytes;
        if (Status read = sectors.ReadAudioSectors(track, at, n, a.data()); !read) return std::move(read).error();
        // A short read of the WAV counts as a difference, while a failed read of the image is an
        // error.
        if (file.ReadAt(wav.offset + int64_t{at} * kRawSectorBytes, b.data(), bytes) != static_cast<int64_t>(bytes) ||
            std::memcmp(a.data(), b.data(), bytes) != 0)
            return false;
    }
    return true;
}

// Where unpack put each entry of the image: the folder's path, without case, to the entry's
// names in the image; a track's to its number.
struct UnpackMap {
    // Keys are lower-case paths as unpacked; the values keep the image's own spelling, one name
    // per level.
    std::map<std::string, std::vector<std::string>> entries;
    std::map<std::string, int> tracks;
};

// Replays unpack's naming over the image's entries, so that a file in the folder can be traced to
// the entry it came from even where its name was changed.
Result<UnpackMap> MapUnpacked(DiscImage& image) {
    UnpackMap map;
    // Maps a folder's stored names to its unpacked path, seeded with the root. A folder has to be
    // visited before its entries, because the lookup with at() throws for one not yet recorded.
    std::map<std::vector<std::string>, std::string> folderTargets{{{}, ""}};
    // One name giver per unpacked folder, kept for the whole walk and asked in walk order, audio
    // tracks included.
    std::map<std::string, UnpackNames> names;
    std::vector<std::string> warnings;
    const auto visit = [&](const std::vector<std::string>& folders, const DiscEntry& entry) -> Status {
        const std::string parent = folderTargets.at(folders);
        const std::string name = names[parent].Next(entry.record.name, entry.audioTrack != 0);
        const std::string target = parent.empty() ? name : parent + "/" + name;
        std::vector<std::string> stored = folders;
        stored.push_back(entry.record.name);
        if (entry.audioTrack != 0) map.tracks[Lower(target)] = entry.audioTrack;
        else map.entries[Lower(target)] = stored;
        if (entry.IsFolder()) folderTargets[stored] = target;
        return {};
    };
    if (Status walked = image.Walk("", visit, warnings); !walked) return std::move(walked).error();
    return map;
}

// The names inside the image of a file at `path` in the folder: unpack's names mapped back,
// the folder's own names past the deepest folder the image has.
std::vector<std::string> ImagePathOf(const UnpackMap& map, const std::vector<std::string>& path) {
    // Tries the longest known beginning first. For art/new/a.cel, where the image has only a
    // folder Art, depths 3 and 2 miss, depth 1 finds {Art}, and the result is Art/new/a.cel. A
    // file the image has matches at full depth and gets its stored names; a path with no match is
    // returned as it is.
    for (std::size_t depth = path.size(); depth > 0; --depth) {
        const auto found = map.entries.find(LowerPath({path.begin(), path.begin() + static_cast<std::ptrdiff_t>(depth)}));
        if (found == map.entries.end()) continue;
        std::vector<std::string> names = found->second;
        names.insert(names.end(), path.begin() + static_cast<std::ptrdiff_t>(depth), path.end());
        return names;
    }
    return path;
}

// Keeps the output from landing in the folder being packed and puts each target to the identity
// check against `inputs`, the files of the image being followed. It has to run before anything is
// written.
Status CheckOutput(const DiscPackRequest& request, const std::vector<std::string>& inputs) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path folder = fs::weakly_canonical(request.folder, ec);
    // A path ending in a slash has an empty last part, which would never match a part of the
    // output's path.
    if (!folder.has_filename()) folder = folder.parent_path();
    std::vector<std::string> targets{request.output};
    // A cue sheet comes with a second file, so the BIN needs the same checks.
    if (DiscFormOf(request.output) == DiscForm::BinCue) targets.push_back(BinPathFor(request.output));
    InputIdentities identities;
    for (const std::string& input : inputs) identities.Add(input);
    for (const std::string& target : targets) {
        const fs::path out = fs::weakly_canonical(target, ec);
        // Compares whole path parts, not text: reaching the folder's end means the output is under
        // it. /a/disc/x.iso lies inside /a/disc, but /a/disc2/x.iso differs at the second name.
        const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), out.begin(), out.end());
        if (!ec && end == folder.end())
            return MakeError(ErrorCode::Refused, "the output lies inside the folder being packed").InFile(target);
        if (Status allowed = identities.CheckTarget(target); !allowed) return allowed;
    }
    return {};
}

// "x.iso" gives ".", "/x.iso" gives "/", and "out/x.iso" gives "out".
std::string FolderOfOutput(const std::string& output) {
    const std::size_t slash = output.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash);
}

// Turns the scanned files into changes to the image. Entries are marked for removal only by
// request.removed; a file merely absent from the folder is not.
Result<DiscPlan> PlanLike(const DiscPackRequest& request, const Scanned& scanned, std::shared_ptr<SectorSource> sectors,
                          DiscImage& image, DiscPackReport& report) {
    Result<UnpackMap> map = MapUnpacked(image);
    if (!map) return std::move(map).error();
    LikeChanges changes;
    for (const ScannedFile& file : scanned.files) {
        const auto track = map->tracks.find(LowerPath(file.path));
        if (track == map->tracks.end()) {
            // A track the image lacks (an ISO holds none) is added after the others.
            if (const int number = TrackNumberOf(file)) {
                Result<PackTrack> wav = ReadTrack(file, number);
                if (!wav) return std::move(wav).error();
                changes.tracks.push_back(*wav);
            } else {
                changes.put.push_back({ImagePathOf(*map, file.path), file.source, file.size});
            }
            continue;
        }
        // The number comes from the image's entry, not from the file's name. The WAV's format is
        // checked even if its samples turn out to be unchanged.
        Result<PackTrack> wav = ReadTrack(file, track->second);
        if (!wav) return std::move(wav).error();
        for (const DiscTrack& imageTrack : sectors->Tracks())
            if (imageTrack.number == track->second) {
                Result<bool> same = SameTrack(*sectors, imageTrack, *wav);
                if (!same) return std::move(same).error();
                // A track whose samples are the same is left out of the changes.
                if (!*same) changes.tracks.push_back(*wav);
            }
    }
    for (const std::string& path : request.removed) {
        Result<std::vector<std::string>> parts = SplitImagePath(path);
        if (!parts) return std::move(parts).error();
        changes.removed.push_back(std::move(*parts));
    }
    // The pregaps are read while `sectors` is still held here; the PlanLikeDisc call below moves
    // it away.
    Result<std::vector<uint32_t>> pregaps = ImageAudioPregaps(*request.like, sectors->Tracks());
    if (!pregaps) return std::move(pregaps).error();
    changes.pregaps = std::move(*pregaps);
    LikeReport like;
    Result<DiscPlan> plan = PlanLikeDisc(image, std::move(sectors), changes, like);
    report.lines = std::move(like.lines);
    report.staleSignatures = like.staleSignatures;
    return plan;
}

// Sorts the scanned files into tracks, label, ROM tags and plain files. The special names count
// only at the top of the folder, and a label or ROM tags file whose content or size does not fit
// is packed as a plain file.
Result<DiscPlan> PlanFresh(const DiscPackRequest& request, const Scanned& scanned) {
    FreshDisc disc;
    disc.folders = scanned.folders;
    disc.identifier = request.label;
    for (const ScannedFile& file : scanned.files) {
        if (const int number = TrackNumberOf(file)) {
            Result<PackTrack> track = ReadTrack(file, number);
            if (!track) return std::move(track).error();
            disc.tracks.push_back(*track);
            continue;
        }
        if (file.path.size() == 1 && file.path.front() == kLabelFileName && IsLabelFile(file.source)) {
            disc.label = PackFile{file.path, file.source, file.size};
            continue;
        }
        // Taken as ROM tags only when it is a whole number of tags, not empty, and fits in one
        // block.
        if (file.path.size() == 1 && file.path.front() == kRomTagsFileName && file.size > 0 &&
            file.size <= int64_t{kOperaBlockBytes} && file.size % int64_t{kRomTagBytes} == 0) {
            disc.romTags = PackFile{file.path, file.source, file.size};
            continue;
        }
        disc.files.push_back({file.path, file.source, file.size});
    }
    // Without a name given or a label kept, the disc is named after the folder.
    if (disc.identifier.empty() && !disc.label) {
        // Normalising makes "." usable: in /home/games it becomes /home/games/, whose empty last
        // part is dropped, and the disc is named "games".
        std::filesystem::path folder = std::filesystem::absolute(request.folder).lexically_normal();
        if (!folder.has_filename()) folder = folder.parent_path();
        disc.identifier = folder.filename().string();
    }
    // The scan order is by name, where "Track" and "track" sort apart, so the tracks are ordered
    // by number before the check.
    std::sort(disc.tracks.begin(), disc.tracks.end(), [](const PackTrack& a, const PackTrack& b) { return a.number < b.number; });
    for (std::size_t i = 0; i < disc.tracks.size(); ++i)
        if (disc.tracks[i].number != static_cast<int>(i) + 2)
            return MakeError(ErrorCode::Usage, "the audio tracks must be numbered from 2 without a gap; track " +
                                                   std::to_string(i + 2) + " is missing")
                .InFile(disc.tracks[i].source);
    return PlanFreshDisc(disc);
}

}  // namespace

bool IsDiscOutputName(const std::string& path) { return DiscFormOf(path).has_value(); }

Result<DiscPackReport> PackDisc(const DiscPackRequest& request, const ChdProgress& progress) {
    const std::optional<DiscForm> form = DiscFormOf(request.output);
    if (!form) return MakeError(ErrorCode::Usage, "a disc is written as .iso, .cue or .chd").InFile(request.output);
    struct stat st;
    // Unlike the entries inside it, the folder itself may be reached through a link, since stat
    // follows links.
    if (::stat(request.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return MakeError(ErrorCode::CannotOpen, "no such folder").InFile(request.folder);
    Scanned scanned;
    std::vector<std::string> trail;
    if (Status ok = Scan(request.folder, trail, scanned); !ok) return std::move(ok).error();

    DiscPackReport report;
    std::shared_ptr<DiscImage> image;
    // A placeholder error; both branches below either replace it or return.
    Result<DiscPlan> plan = MakeError(ErrorCode::Usage, "nothing planned");
    if (request.like) {
        Result<OpenedImage> opened = OpenDiscImage(*request.like);
        if (!opened) return std::move(opened).error();
        // The files of the opened image count as inputs, so the output is checked against them
        // before any planning.
        if (Status ok = CheckOutput(request, opened->files); !ok) return std::move(ok).error();
        std::shared_ptr<SectorSource> sectors = opened->sectors;
        Result<std::shared_ptr<DiscImage>> made = DiscImage::FromSectors(sectors, *request.like, opened->files);
        if (!made) return std::move(made).error();
        plan = PlanLike(request, scanned, std::move(sectors), **made, report);
    } else {
        if (!request.removed.empty()) return MakeError(ErrorCode::Usage, "--remove takes files out of an image given with --like");
        if (Status ok = CheckOutput(request, {}); !ok) return std::move(ok).error();
        plan = PlanFresh(request, scanned);
    }
    if (!plan) return std::move(plan).error();
    report.dataSectors = plan->dataSectors;
    report.audioTracks = static_cast<int>(plan->audio.size());
    // An ISO holds no audio, so the tracks move to the other count: 3 planned tracks are reported
    // as 3 left out and 0 written.
    if (*form == DiscForm::Iso) {
        report.tracksLeftOut = report.audioTracks;
        report.audioTracks = 0;
    }
    // Asked before the writer starts, so that a lack of space is reported before any output is
    // begun.
    if (Status space = CheckFreeSpace(FolderOfOutput(request.output), DiscOutputBytes(*plan, *form), 2); !space)
        return std::move(space).error();
    if (Status written = WriteDisc(*plan, request.output, *form, progress); !written) return std::move(written).error();
    return report;
}

}  // namespace tarnwick
