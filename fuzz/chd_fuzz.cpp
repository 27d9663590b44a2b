// A file opened as a CHD CD image and, when it opens, the first and last sectors of each
// track read twice. Holds that tracks stay within a CD, that a read either fills its buffer
// or refuses with a cause, that the same sectors read alike each time (the hunk cache gives
// back what it was given) and that the file is left as it was.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disc/chd_file.h"
#include "disc/chd_image.h"
#include "fuzz/fuzz_support.h"

namespace {

using tarnwick::fuzz::Fail;

// Reads `count` sectors of `track` from `first`: empty when refused.
std::vector<uint8_t> Read(tarnwick::SectorSource& source, const tarnwick::DiscTrack& track, uint32_t first,
                          uint32_t count) {
    using namespace tarnwick;
    const bool audio = track.kind == TrackKind::Audio;
    std::vector<uint8_t> out(std::size_t{count} * (audio ? kRawSectorBytes : kDataSectorBytes), 0xEE);
    const Status s = audio ? source.ReadAudioSectors(track, first, count, out.data())
                           : source.ReadDataSectors(first, count, out.data());
    if (!s) {
        if (s.error().cause.empty()) Fail("a refusal without a cause");
        return {};
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    const std::string path = fuzz::ScratchDir() + "/image.chd";
    fuzz::WriteWholeFile(path, data, size);
    {
        Result<std::unique_ptr<SectorSource>> source = OpenChdImage(path);
        if (!source) {
            if (source.error().cause.empty()) Fail("a refusal without a cause");
        } else {
            const std::vector<DiscTrack> tracks = (*source)->Tracks();
            if (tracks.empty() || tracks.size() > 99) Fail("track count");
            uint64_t total = 0;
            for (const DiscTrack& track : tracks) total += track.sectorCount;
            if (total > kChdMaxFrames) Fail("more sectors than a CD holds");
            // The data reads always go to the first data track, whichever is asked for.
            for (const DiscTrack& track : tracks) {
                const uint32_t count = std::min<uint32_t>(track.sectorCount, 24);
                const uint32_t last = track.sectorCount - count;
                const std::vector<uint8_t> head = Read(**source, track, 0, count);
                const std::vector<uint8_t> tail = Read(**source, track, last, count);
                if (Read(**source, track, 0, count) != head || Read(**source, track, last, count) != tail)
                    Fail("the same sectors read differently");
            }
        }
    }
    if (fuzz::ReadWholeFile(path) != std::vector<uint8_t>(data, data + size)) Fail("the image changed");
    return 0;
}
