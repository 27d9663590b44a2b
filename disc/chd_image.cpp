/*
 * Turns an opened CHD into a source of CD sectors. OpenChdImage opens the file, LayOutTracks reads
 * the track lines of its metadata and works out which CHD frames each track covers, and ChdImage
 * then serves reads from that table. A read turns a sector number within a track into a frame, the
 * frame into a hunk and a place within it, and copies out the part the caller wants. ReadFrames
 * does this walk for data and audio alike, while the two hints, ReadAheadData and LoadDataSectors,
 * only get hunks ready ahead of it.
 */
#include "disc/chd_image.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/escaped_name.h"
#include "disc/chd_cd_codec.h"
#include "disc/chd_file.h"

namespace tarnwick {

namespace {

constexpr uint32_t kOldTrackTag = 0x43485452;  // 'CHTR': the older track line, without the pregap
// A CD holds at most 99 tracks.
constexpr std::size_t kMaxTracks = 99;

// Where a track type keeps its 2048 bytes of user data inside the frame the CHD stores:
// cooked types from the frame's start, raw ones after the sync and header (and, in Mode 2,
// the subheader). Audio has none.
struct TrackType {
    // Compared with a line's TYPE as a whole, so that MODE1 does not match MODE1_RAW.
    std::string_view name;
    TrackKind kind;
    uint32_t userDataAt;
};

// The raw offsets are 12 bytes of sync and 4 of header, 16 in all, and 8 more of subheader in Mode
// 2, which makes 24. A type not listed here makes LayOutTracks refuse the image.
constexpr TrackType kTrackTypes[] = {
    {"MODE1", TrackKind::Data, 0},       {"MODE1_RAW", TrackKind::Data, 16}, {"MODE2_FORM1", TrackKind::Data, 0},
    {"MODE2_RAW", TrackKind::Data, 24},  {"AUDIO", TrackKind::Audio, 0},
};

// One track line: "TRACK:1 TYPE:MODE1_RAW SUBTYPE:NONE FRAMES:3570 PREGAP:0 PGTYPE:MODE1 ..."
struct TrackLine {
    // Left empty when the field is missing or is not a number; ParseTrackLine refuses the line in
    // both cases.
    std::optional<uint32_t> number, frames;
    uint32_t pregap = 0;
    // Views into the text that was parsed, which must outlive the line.
    std::string_view type, pregapType;
};

// The whole text must be a decimal number that fits 32 bits: "3570" is taken, while an empty text,
// "12x", "-1" and "4294967296" give nothing.
std::optional<uint32_t> Number(std::string_view text) {
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Takes fields in whatever order they come and ignores keys it does not know, so that further
// fields do no harm. A field without a colon refuses the line, and a key given twice keeps its
// last value.
std::optional<TrackLine> ParseTrackLine(std::string_view text) {
    // The text may carry a closing NUL, which would otherwise stick to the last value and make
    // Number refuse it.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    TrackLine line;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view field = text.substr(0, space);
        // The last field needs its own case: npos + 1 wraps to 0, so substr would give back the
        // same text and the loop would not end.
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos) {
            // Two spaces in a row leave an empty field, which is passed over.
            if (field.empty()) continue;
            return std::nullopt;
        }
        const std::string_view key = field.substr(0, colon), value = field.substr(colon + 1);
        if (key == "TRACK") line.number = Number(value);
        else if (key == "FRAMES") line.frames = Number(value);
        else if (key == "TYPE") line.type = value;
        else if (key == "PGTYPE") line.pregapType = value;
        else if (key == "PREGAP") {
            // Refused on the spot, because falling back on the default of 0 would hide the damage
            // and shift the track's start.
            const std::optional<uint32_t> pregap = Number(value);
            if (!pregap) return std::nullopt;
            line.pregap = *pregap;
        }
    }
    if (!line.number || !line.frames) return std::nullopt;
    return line;
}

// One track as the disc shows it, with what is needed to find its bytes in the CHD.
struct ChdTrack {
    DiscTrack disc;
    uint64_t firstFrame = 0;  // the CHD frame of the track's first sector, pregap passed
    uint32_t userDataAt = 0;
};

class ChdImage final : public SectorSource {
public:
    // The DiscTrack parts are copied into a list of their own, since Tracks() must return a
    // reference to a plain vector of them.
    ChdImage(std::unique_ptr<ChdFile> chd, std::vector<ChdTrack> tracks) : chd_(std::move(chd)), tracks_(std::move(tracks)) {
        for (const ChdTrack& t : tracks_) discTracks_.push_back(t.disc);
    }

    const std::vector<DiscTrack>& Tracks() const override { return discTracks_; }

    // `first` counts from the start of the first data track, not of the disc. `out` moves on with
    // each sector, which works because ReadFrames passes the frames in order; after an error the
    // sectors before it have already been written.
    Status ReadDataSectors(uint32_t first, uint32_t count, uint8_t* out) override {
        const ChdTrack* track = DataTrack();
        if (!track) return MakeError(ErrorCode::Unsupported, "the image has no data track").InFile(chd_->Path());
        return ReadFrames(*track, first, count, [&](const uint8_t* frame) {
            std::memcpy(out, frame + track->userDataAt, kDataSectorBytes);
            out += kDataSectorBytes;
        });
    }

    // The track is looked up again by number and kind, so that of the caller's DiscTrack only the
    // number counts. Each 16-bit sample has its two bytes swapped: 12 34 in the frame comes out as
    // 34 12.
    Status ReadAudioSectors(const DiscTrack& wanted, uint32_t first, uint32_t count, uint8_t* out) override {
        for (const ChdTrack& t : tracks_)
            if (t.disc.number == wanted.number && t.disc.kind == TrackKind::Audio)
                // The CHD keeps CD audio samples big-endian.
                return ReadFrames(t, first, count, [&](const uint8_t* frame) {
                    for (uint32_t i = 0; i < kRawSectorBytes; i += 2) {
                        out[i] = frame[i + 1];
                        out[i + 1] = frame[i];
                    }
                    out += kRawSectorBytes;
                });
        return MakeError(ErrorCode::Usage, "the image has no audio track " + std::to_string(wanted.number))
            .InFile(chd_->Path());
    }

    // Runs that are empty or leave the track add nothing. Neighbouring runs can name the same hunk
    // twice; ChdFile::ReadAhead drops the repeat.
    void ReadAheadData(const std::vector<SectorRun>& runs) override {
        std::vector<uint32_t> hunks;
        for (const SectorRun& run : runs)
            if (const std::optional<HunkRange> range = DataHunks(run))
                for (uint32_t h = range->first; h <= range->last; ++h) hunks.push_back(h);
        chd_->ReadAhead(hunks);
    }

    void LoadDataSectors(const SectorRun& run) override {
        const std::optional<HunkRange> range = DataHunks(run);
        // A damaged hunk stays out of the cache, for the read that wants it to refuse.
        if (range && range->last - range->first < chd_->BatchHunks())
            static_cast<void>(chd_->LoadHunks(range->first, range->last - range->first + 1));
    }

private:
    // Both ends are inclusive.
    struct HunkRange {
        uint32_t first = 0, last = 0;
    };

    // The hunks that hold a run of data sectors; none when the run is empty or leaves the track.
    std::optional<HunkRange> DataHunks(const SectorRun& run) const {
        const ChdTrack* track = DataTrack();
        // The sum is made in 64 bits so that it cannot wrap. Refusing an empty run also matters
        // for the `- 1` below, which would otherwise give a last frame ahead of the first.
        if (!track || run.count == 0 || uint64_t{run.first} + run.count > track->disc.sectorCount) return std::nullopt;
        const uint64_t framesPerHunk = chd_->HunkBytes() / kCdFrameBytes;
        // With 8-frame hunks, a track starting at frame 152 and a run of 10 sectors from 5, the
        // frames are 157 to 166 and the hunks 157 / 8 = 19 to 166 / 8 = 20.
        const uint64_t frame = track->firstFrame + run.first;
        return HunkRange{static_cast<uint32_t>(frame / framesPerHunk),
                         static_cast<uint32_t>((frame + run.count - 1) / framesPerHunk)};
    }

    // The first data track stands for the disc's data; sectors of a later one are not reached
    // through this class.
    const ChdTrack* DataTrack() const {
        for (const ChdTrack& t : tracks_)
            if (t.disc.kind == TrackKind::Data) return &t;
        return nullptr;
    }

    template <typename Take>
    Status ReadFrames(const ChdTrack& track, uint32_t first, uint32_t count, Take take) {
        // A `count` of 0 passes when `first` is no further than the track's end, and then nothing
        // is loaded.
        if (uint64_t{first} + count > track.disc.sectorCount)
            return MakeError(ErrorCode::Usage, "sectors " + std::to_string(first) + "-" +
                                                   std::to_string(uint64_t{first} + count) + " are past the end of track " +
                                                   std::to_string(track.disc.number) + " (" +
                                                   std::to_string(track.disc.sectorCount) + " sectors)")
                .InFile(chd_->Path());
        const uint64_t framesPerHunk = chd_->HunkBytes() / kCdFrameBytes;
        uint64_t frame = track.firstFrame + first;
        uint32_t loadedTo = 0;  // the hunks before it are in the cache
        // Each turn deals with one hunk. With 8-frame hunks and batches of 2, 20 frames from frame
        // 6 go as 2 from hunk 0 and 8 from hunk 1, then, after a second load, 8 from hunk 2 and 2
        // from hunk 3.
        for (uint32_t left = count; left > 0;) {
            const auto index = static_cast<uint32_t>(frame / framesPerHunk);
            if (index >= loadedTo) {
                // The hunks the rest of the read spans, a cache's batch at a time.
                const auto last = static_cast<uint32_t>((frame + left - 1) / framesPerHunk);
                const uint32_t batch = std::min(last - index + 1, chd_->BatchHunks());
                if (Status loaded = chd_->LoadHunks(index, batch); !loaded) return loaded;
                loadedTo = index + batch;
            }
            // The batch is in the cache by now, so this finds the hunk there. The pointer holds
            // until the next call, and the loop below is done with it by then.
            Result<const uint8_t*> hunk = chd_->ReadHunk(index);
            if (!hunk) return std::move(hunk).error();
            uint64_t within = frame % framesPerHunk;
            for (; within < framesPerHunk && left > 0; ++within, ++frame, --left) take(*hunk + within * kCdFrameBytes);
        }
        return {};
    }

    std::unique_ptr<ChdFile> chd_;
    std::vector<ChdTrack> tracks_;
    std::vector<DiscTrack> discTracks_;
};

// Builds the track table from the metadata lines, which must be numbered 1, 2, 3 and so on in the
// order they are stored, because a track's place in the CHD follows from the lengths of those
// before it.
Result<std::vector<ChdTrack>> LayOutTracks(ChdFile& chd) {
    Result<std::vector<std::string>> lines = chd.MetadataTexts(kChdTrackTag);
    // The older lines are tried only when the newer kind is absent; an error in reading the newer
    // ones is returned instead.
    if (lines && lines->empty()) lines = chd.MetadataTexts(kOldTrackTag);
    if (!lines) return std::move(lines).error();
    auto bad = [&](const std::string& cause) { return MakeError(ErrorCode::BadData, cause).InFile(chd.Path()); };
    if (lines->empty()) return MakeError(ErrorCode::Unsupported, "the CHD has no CD track list").InFile(chd.Path());
    if (lines->size() > kMaxTracks) return bad("the CHD lists " + std::to_string(lines->size()) + " tracks");

    const uint64_t frameCount = chd.LogicalBytes() / kCdFrameBytes;
    std::vector<ChdTrack> tracks;
    uint64_t frame = 0;
    for (const std::string& text : *lines) {
        const std::optional<TrackLine> line = ParseTrackLine(text);
        const uint32_t expected = static_cast<uint32_t>(tracks.size() + 1);
        if (!line || *line->number != expected)
            return bad("the CHD's line for track " + std::to_string(expected) + " is damaged");
        const TrackType* type = nullptr;
        for (const TrackType& t : kTrackTypes)
            if (t.name == line->type) type = &t;
        if (!type)
            return MakeError(ErrorCode::Unsupported, "track " + std::to_string(expected) + " is of type '" +
                                                         EscapeName(line->type) + "', which is not read")
                .InFile(chd.Path());
        // A pregap whose type starts with V is stored with the track, ahead of its sectors.
        const uint32_t storedPregap = !line->pregapType.empty() && line->pregapType[0] == 'V' ? line->pregap : 0;
        // The first test keeps the sector count below from going under zero. The second asks for
        // the track's own frames only, so the last track need not have its padding present.
        if (storedPregap > *line->frames || frame + *line->frames > frameCount)
            return bad("track " + std::to_string(expected) + " runs past the CHD's " + std::to_string(frameCount) +
                       " frames");
        ChdTrack track;
        track.disc.number = static_cast<int>(expected);
        track.disc.kind = type->kind;
        // FRAMES counts a stored pregap too: 3570 frames with 150 of them pregap leave 3420
        // sectors, starting 150 frames in.
        track.disc.sectorCount = *line->frames - storedPregap;
        track.firstFrame = frame + storedPregap;
        track.userDataAt = type->userDataAt;
        tracks.push_back(track);
        // The next track starts at a multiple of 4 frames from here: 3570 frames take up (3570 +
        // 3) / 4 * 4 = 3572.
        frame += (uint64_t{*line->frames} + kChdTrackPadding - 1) / kChdTrackPadding * kChdTrackPadding;
    }
    return tracks;
}

}  // namespace

// The tracks are laid out while the file is still held here, and both then move into the image,
// which owns them from there on. A failure on the way closes the file.
Result<std::unique_ptr<SectorSource>> OpenChdImage(const std::string& path) {
    Result<std::unique_ptr<ChdFile>> chd = ChdFile::Open(path);
    if (!chd) return std::move(chd).error();
    Result<std::vector<ChdTrack>> tracks = LayOutTracks(**chd);
    if (!tracks) return std::move(tracks).error();
    return std::unique_ptr<SectorSource>(std::make_unique<ChdImage>(std::move(*chd), std::move(*tracks)));
}

}  // namespace tarnwick
