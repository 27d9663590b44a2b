/*
 * Turns an image path into a sector source plus the list of files behind it, choosing the reader
 * by extension. The .iso, .bin and .cue readers open their files, work out where each track's
 * sectors lie as a list of TrackExtent, and pass both to TrackMapSource; a .chd goes to its own
 * reader. An error carries the path of the file it concerns. ParseImageLocation and
 * ImageAudioPregaps work from names and cue sheets alone, without opening an image through these
 * readers.
 */
#include "disc/image_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "disc/chd_image.h"
#include "disc/cue_sheet.h"
#include "disc/track_map_source.h"

namespace tarnwick {

namespace {

// Keeps the slash, so a name can be appended directly: "discs/a.cue" gives "discs/", and "a.cue"
// gives "", which leaves the name relative to the working folder.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash + 1);
}

// `size` is set only once the file is open, and is not negative when the call succeeds.
Result<File> OpenImageFile(const std::string& path, int64_t& size) {
    File file = File::OpenRead(path);
    if (!file.IsOpen()) return OpenReadError(errno).InFile(path);
    size = file.Size();
    if (size < 0) return SystemError(ErrorCode::CannotOpen, errno).InFile(path);
    return file;
}

// `names` is copied into the source and then moved into the result, so both hold the list. It must
// not be empty, as its first name labels an error.
Result<OpenedImage> Opened(std::vector<File> files, std::vector<std::string> names, std::vector<TrackExtent> extents) {
    Result<TrackMapSource> source = TrackMapSource::Make(std::move(files), names, std::move(extents));
    if (!source) return std::move(source).error().InFile(names.front());
    return OpenedImage{std::make_shared<TrackMapSource>(std::move(*source)), std::move(names)};
}

// Whether raw sector `index` is a Mode 1 sector carrying the address `base` + `index`.
bool DataSectorAt(File& file, int64_t index, int64_t base) {
    // A failed or short read counts as "not a data sector", which makes the search in OpenRaw end
    // the data track earlier instead of failing.
    uint8_t header[16];
    if (file.ReadAt(index * kRawSectorBytes, header, sizeof header) != sizeof header) return false;
    return IsMode1Sector(header) && RawSectorAddress(header) == base + index;
}

// Trailing bytes that do not fill a raw sector are ignored by the division. The first sector must
// be Mode 1, since its address is the base that the others are measured from.
Result<OpenedImage> OpenRaw(const std::string& path, File file, int64_t size) {
    const int64_t sectors = size / kRawSectorBytes;
    uint8_t header[16];
    if (sectors == 0 || file.ReadAt(0, header, sizeof header) != sizeof header || !IsMode1Sector(header))
        return MakeError(ErrorCode::NotThisKind, "not a raw image: its first sector is not a Mode 1 sector").InFile(path);
    // The base need not be zero: if sector 0 carries address 150, sector 20 must carry 170 to
    // count as data.
    const int64_t base = RawSectorAddress(header);
    // The data track's sectors carry consecutive addresses; the first that does not is
    // where the audio begins. Found by halving, so opening reads a few sectors, not all.
    int64_t good = 1, bad = sectors;
    // Sectors below `good` are taken as data and those from `bad` on as audio; sector 0 is already
    // checked, so `good` starts at 1. With 10 sectors and audio from sector 7, the probes are 5
    // (data), 8 (not), 7 (not) and 6 (data), which ends with `good` at 7: seven data sectors, then
    // three of audio.
    while (bad - good > 0) {
        const int64_t mid = good + (bad - good) / 2;
        if (DataSectorAt(file, mid, base))
            good = mid + 1;
        else
            bad = mid;
    }
    const int64_t dataSectors = good;
    // Extents hold their counts in 32 bits, so both parts are checked before they are narrowed.
    if (dataSectors > UINT32_MAX || sectors - dataSectors > UINT32_MAX)
        return MakeError(ErrorCode::TooLarge, "more sectors than a disc holds").InFile(path);
    // Both extents refer to file 0; the audio one starts at the byte where the data sectors end.
    std::vector<TrackExtent> extents{{{1, TrackKind::Data, static_cast<uint32_t>(dataSectors)}, 0, 0, kRawSectorBytes}};
    if (sectors > dataSectors)
        extents.push_back({{2, TrackKind::Audio, static_cast<uint32_t>(sectors - dataSectors)},
                           0,
                           dataSectors * kRawSectorBytes,
                           kRawSectorBytes});
    std::vector<File> files;
    files.push_back(std::move(file));
    return Opened(std::move(files), {path}, std::move(extents));
}

Result<OpenedImage> OpenIso(const std::string& path) {
    int64_t size = 0;
    Result<File> file = OpenImageFile(path, size);
    if (!file) return std::move(file).error();
    uint8_t header[16];
    // Has to come before the size is divided into cooked sectors, as raw sectors are longer and
    // would give a wrong count and wrong positions.
    if (file->ReadAt(0, header, sizeof header) == sizeof header && IsMode1Sector(header))
        return OpenRaw(path, std::move(*file), size);
    const int64_t sectors = size / kDataSectorBytes;
    if (sectors == 0) return MakeError(ErrorCode::NotThisKind, "too short for a disc image").InFile(path);
    if (sectors > UINT32_MAX) return MakeError(ErrorCode::TooLarge, "more sectors than a disc holds").InFile(path);
    std::vector<File> files;
    files.push_back(std::move(*file));
    return Opened(std::move(files), {path},
                  {{{1, TrackKind::Data, static_cast<uint32_t>(sectors)}, 0, 0, kDataSectorBytes}});
}

Result<OpenedImage> OpenBin(const std::string& path) {
    int64_t size = 0;
    Result<File> file = OpenImageFile(path, size);
    if (!file) return std::move(file).error();
    return OpenRaw(path, std::move(*file), size);
}

uint32_t SectorBytes(CueTrackMode mode) { return mode == CueTrackMode::Mode1Cooked ? kDataSectorBytes : kRawSectorBytes; }

// Makes one extent per track, over one or more BIN files named relative to the sheet's own folder.
// A single missing file or a track that does not fit fails the whole image.
Result<OpenedImage> OpenCue(const std::string& path) {
    int64_t size = 0;
    Result<File> cue = OpenImageFile(path, size);
    if (!cue) return std::move(cue).error();
    // Checked before the text buffer is allocated, so a large file misnamed .cue is not read into
    // memory.
    if (size > static_cast<int64_t>(kCueSheetLimit))
        return MakeError(ErrorCode::TooLarge, "the cue sheet is over 64 KiB").InFile(path);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (cue->ReadAt(0, text.data(), text.size()) != size) return SystemError(ErrorCode::CannotOpen, errno).InFile(path);
    Result<CueSheet> sheet = ParseCueSheet(text);
    if (!sheet) return std::move(sheet).error().InFile(path);

    std::vector<File> files;
    // The sheet goes first and the BINs follow in order, so the BIN at index i of `files` is at i
    // + 1 here.
    std::vector<std::string> names{path};
    std::vector<TrackExtent> extents;
    for (const CueFile& named : sheet->files) {
        const std::string binPath = FolderOf(path) + named.name;
        int64_t binSize = 0;
        Result<File> bin = OpenImageFile(binPath, binSize);
        if (!bin) return std::move(bin).error();
        const std::size_t fileIndex = files.size();
        files.push_back(std::move(*bin));
        names.push_back(binPath);
        // Each track's sectors have its own size, so a position in the file is summed
        // track by track from the start of the first.
        const std::vector<CueTrack>& tracks = named.tracks;
        // A track begins at its index 0 when it has one; a negative index0 means it has none.
        const auto start = [](const CueTrack& t) { return t.index0 >= 0 ? t.index0 : t.index1; };
        // Say track 1 is cooked with index 1 at 0, and track 2 is audio with index 0 at 100 and
        // index 1 at 250. Track 2 then starts at 100 * kDataSectorBytes, and its extent 150 *
        // kRawSectorBytes further on. Track 1 gets 100 sectors, and sectors 100 to 249, the
        // pregap, fall in no extent.
        int64_t startByte = start(tracks[0]) * SectorBytes(tracks[0].mode);
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            const uint32_t sectorBytes = SectorBytes(tracks[t].mode);
            if (t > 0)
                startByte += (start(tracks[t]) - start(tracks[t - 1])) * SectorBytes(tracks[t - 1].mode);
            const int64_t offset = startByte + (tracks[t].index1 - start(tracks[t])) * sectorBytes;
            // A track ends where the next one starts, pregap included; the last one runs to the
            // end of the file. The std::min turns an offset past the end into a count of 0, which
            // the next check refuses.
            const int64_t count = t + 1 < tracks.size() ? start(tracks[t + 1]) - tracks[t].index1
                                                        : (binSize - std::min(offset, binSize)) / sectorBytes;
            if (count <= 0 || offset + count * sectorBytes > binSize)
                return MakeError(ErrorCode::BadData, "shorter than the cue sheet says: track " +
                                                         std::to_string(tracks[t].number) + " does not fit")
                    .InFile(binPath);
            if (count > UINT32_MAX) return MakeError(ErrorCode::TooLarge, "more sectors than a disc holds").InFile(binPath);
            const TrackKind kind = tracks[t].mode == CueTrackMode::Audio ? TrackKind::Audio : TrackKind::Data;
            extents.push_back({{tracks[t].number, kind, static_cast<uint32_t>(count)}, fileIndex, offset, sectorBytes});
        }
    }
    // Names in messages are indexed by file; the cue sheet itself stays first in the list.
    std::vector<std::string> fileNames(names.begin() + 1, names.end());
    Result<TrackMapSource> source = TrackMapSource::Make(std::move(files), std::move(fileNames), std::move(extents));
    if (!source) return std::move(source).error().InFile(path);
    return OpenedImage{std::make_shared<TrackMapSource>(std::move(*source)), std::move(names)};
}

// The CHD reader's errors pass on as they are, and the path itself is the only file listed.
Result<OpenedImage> OpenChd(const std::string& path) {
    auto chd = OpenChdImage(path);
    if (!chd) return std::move(chd).error();
    return OpenedImage{std::shared_ptr<SectorSource>(std::move(*chd)), {path}};
}

}  // namespace

std::string LowerExtension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    // A dot in a folder's name does not count: "v1.2/disc" gives "", while "v1.2/Disc.ISO" gives
    // "iso".
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

bool IsDiscImageName(const std::string& path) {
    const std::string ext = LowerExtension(path);
    return ext == "iso" || ext == "bin" || ext == "cue" || ext == "chd";
}

std::optional<ImageLocation> ParseImageLocation(const std::string& operand) {
    // A path that exists as it is given is that path, ":/" and all; a folder named like an
    // image is a folder.
    std::error_code ec;
    if (std::filesystem::exists(operand, ec)) return std::nullopt;
    // Tries each ":/" from the left until the part before it is an image name. "a:/b.iso:/c" fails
    // at "a", then gives image "a:/b.iso" and inner path "/c".
    for (std::size_t at = operand.find(":/"); at != std::string::npos; at = operand.find(":/", at + 1)) {
        const std::string image = operand.substr(0, at);
        // The image need not exist: is_directory is false for a missing path, so the failure comes
        // later, when the image is opened.
        if (IsDiscImageName(image) && !std::filesystem::is_directory(image, ec))
            return ImageLocation{image, operand.substr(at + 1)};
    }
    return std::nullopt;
}

Result<OpenedImage> OpenDiscImage(const std::string& path) {
    const std::string ext = LowerExtension(path);
    if (ext == "iso") return OpenIso(path);
    if (ext == "bin") return OpenBin(path);
    if (ext == "cue") return OpenCue(path);
    if (ext == "chd") return OpenChd(path);
    return MakeError(ErrorCode::NotThisKind, "not a disc image name (.iso, .bin, .cue or .chd)").InFile(path);
}

// Gives one number for each audio track it covers, so a caller can match them by position. An
// empty list is not an error; it says that the form tells nothing.
Result<std::vector<uint32_t>> ImageAudioPregaps(const std::string& path, const std::vector<DiscTrack>& tracks) {
    std::vector<uint32_t> pregaps;
    const std::string ext = LowerExtension(path);
    if (ext == "bin") {
        for (const DiscTrack& track : tracks)
            if (track.kind == TrackKind::Audio) pregaps.push_back(0);
        return pregaps;
    }
    if (ext != "cue") return pregaps;
    File file = File::OpenRead(path);
    // Reads at most the limit that OpenCue sets, and cuts the buffer to what was read before
    // parsing.
    std::string text(kCueSheetLimit, '\0');
    const int64_t got = file.IsOpen() ? file.ReadAt(0, text.data(), text.size()) : -1;
    if (got < 0) return SystemError(ErrorCode::CannotOpen, errno).InFile(path);
    text.resize(static_cast<std::size_t>(got));
    Result<CueSheet> sheet = ParseCueSheet(text);
    if (!sheet) return std::move(sheet).error().InFile(path);
    // A pregap can be declared apart from the file, lie in the file between index 0 and index 1,
    // or both, so the two are added: a declared 0 with indexes 100 and 250 gives 150, and a
    // declared 150 without index 0 also gives 150.
    for (const CueFile& named : sheet->files)
        for (const CueTrack& track : named.tracks)
            if (track.mode == CueTrackMode::Audio)
                pregaps.push_back(static_cast<uint32_t>(track.pregap + (track.index0 >= 0 ? track.index1 - track.index0 : 0)));
    return pregaps;
}

}  // namespace tarnwick
