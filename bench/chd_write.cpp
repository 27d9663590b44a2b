// tarnwick_chd_write CUE OUT: the raw image a cue sheet lays out in one BINARY file of
// 2352-byte frames, written to OUT as a CHD. The writing half of the CHD timings
// (chd_write_bench.sh), beside chdman createcd.

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/file.h"
#include "disc/chd_writer.h"
#include "disc/cue_sheet.h"

namespace {

using namespace tarnwick;

int Fail(const Error& error) {
    std::fprintf(stderr, "%s\n", error.Message().c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CUE OUT\n", argv[0]);
        return 2;
    }
    const std::string cuePath = argv[1];
    std::ifstream cueFile(cuePath);
    std::stringstream text;
    text << cueFile.rdbuf();
    Result<CueSheet> cue = ParseCueSheet(text.str());
    if (!cue) return Fail(cue.error());
    if (cue->files.size() != 1) return Fail(MakeError(ErrorCode::Unsupported, "the cue sheet names more than one file"));
    const std::size_t slash = cuePath.rfind('/');
    const std::string binPath =
        (slash == std::string::npos ? std::string() : cuePath.substr(0, slash + 1)) + cue->files[0].name;
    File bin = File::OpenRead(binPath);
    const int64_t binBytes = bin.IsOpen() ? bin.Size() : -1;
    if (binBytes < 0) return Fail(SystemError(ErrorCode::CannotOpen, errno).InFile(binPath));

    // Each track runs from its first index to the next track's, the last to the file's end.
    std::vector<ChdTrackLayout> tracks;
    const std::vector<CueTrack>& cueTracks = cue->files[0].tracks;
    for (std::size_t i = 0; i < cueTracks.size(); ++i) {
        const CueTrack& t = cueTracks[i];
        if (t.mode == CueTrackMode::Mode1Cooked) return Fail(MakeError(ErrorCode::Unsupported, "a MODE1/2048 track"));
        const int64_t start = t.index0 >= 0 ? t.index0 : t.index1;
        const int64_t end = i + 1 < cueTracks.size()
                                ? (cueTracks[i + 1].index0 >= 0 ? cueTracks[i + 1].index0 : cueTracks[i + 1].index1)
                                : binBytes / kRawSectorBytes;
        ChdTrackLayout layout;
        layout.number = t.number;
        layout.kind = t.mode == CueTrackMode::Audio ? TrackKind::Audio : TrackKind::Data;
        layout.frames = static_cast<uint32_t>(end - start);
        layout.pregap = static_cast<uint32_t>(t.index1 - start);
        tracks.push_back(layout);
    }
    const ChdFrameReader read = [&bin, &binPath](uint64_t first, uint32_t count, uint8_t* out) -> Status {
        const std::size_t bytes = std::size_t{count} * kRawSectorBytes;
        if (bin.ReadAt(static_cast<int64_t>(first * kRawSectorBytes), out, bytes) != static_cast<int64_t>(bytes))
            return SystemError(ErrorCode::CannotOpen, errno, "reading").InFile(binPath);
        return {};
    };
    if (Status s = WriteCdChd(argv[2], tracks, read); !s) return Fail(s.error());
    return 0;
}
