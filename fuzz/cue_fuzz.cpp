// Bytes read as a cue sheet. Holds that an accepted sheet names only plain files beside
// it and lays out tracks numbered upwards, each with an INDEX 01 at or after its INDEX 00.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "disc/cue_sheet.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    const Result<CueSheet> sheet = ParseCueSheet(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!sheet) {
        if (sheet.error().cause.empty()) fuzz::Fail("an error without a cause");
        return 0;
    }
    int last = 0;
    for (const CueFile& file : sheet->files) {
        if (file.name.empty() || file.name == "." || file.name == ".." ||
            file.name.find_first_of("/\\") != std::string::npos)
            fuzz::Fail("a file named outside the sheet's folder: " + file.name);
        if (file.tracks.empty()) fuzz::Fail("a file of no track");
        for (const CueTrack& track : file.tracks) {
            if (track.number <= last || track.number > 99) fuzz::Fail("track numbers out of order");
            last = track.number;
            if (track.index1 < 0 || (track.index0 >= 0 && track.index0 > track.index1))
                fuzz::Fail("a track without a proper INDEX 01");
        }
    }
    if (last == 0) fuzz::Fail("a sheet of no track");
    return 0;
}
