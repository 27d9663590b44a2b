// tarnwick_chd_extract CHD OUT: every track of a CHD CD image, one after another, into
// OUT: data tracks as their 2048-byte sectors, audio tracks as 16-bit little-endian
// samples. The CHD half of the extraction timings (chd_extract_bench.sh).

#include <cstdio>
#include <vector>

#include "core/output_file.h"
#include "disc/chd_image.h"

int main(int argc, char** argv) {
    using namespace tarnwick;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CHD OUT\n", argv[0]);
        return 2;
    }
    Result<std::unique_ptr<SectorSource>> source = OpenChdImage(argv[1]);
    Result<OutputFile> out = source ? OutputFile::Create(argv[2], Naming::ByUser) : Result<OutputFile>(source.error());
    if (!out) {
        std::fprintf(stderr, "%s\n", out.error().Message().c_str());
        return 1;
    }
    constexpr uint32_t kRun = 64;
    std::vector<uint8_t> buffer(std::size_t{kRun} * kRawSectorBytes);
    for (const DiscTrack& track : (*source)->Tracks())
        for (uint32_t first = 0; first < track.sectorCount; first += kRun) {
            const uint32_t count = std::min(kRun, track.sectorCount - first);
            const bool audio = track.kind == TrackKind::Audio;
            Status s = audio ? (*source)->ReadAudioSectors(track, first, count, buffer.data())
                             : (*source)->ReadDataSectors(first, count, buffer.data());
            if (s) s = out->Write(buffer.data(), std::size_t{count} * (audio ? kRawSectorBytes : kDataSectorBytes));
            if (!s) {
                std::fprintf(stderr, "%s\n", s.error().Message().c_str());
                return 1;
            }
        }
    if (Status s = out->Commit(); !s) {
        std::fprintf(stderr, "%s\n", s.error().Message().c_str());
        return 1;
    }
    return 0;
}
