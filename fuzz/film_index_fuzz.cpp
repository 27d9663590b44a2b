// A file indexed for the frames of its film, as `movie` indexes it, and each frame made
// portable as `movie` copies it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "stream/film_index.h"

// Writes the input to a scratch file, since IndexFilm takes a path, and checks the index it
// returns against the same bytes still in memory. Frames must follow one another in the file
// without sharing bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    const std::string path = fuzz::ScratchDir() + "/input.stream";
    fuzz::WriteWholeFile(path, data, size);
    const Result<FilmIndex> index = IndexFilm(path);
    if (!index) {
        if (index.error().cause.empty()) fuzz::Fail("an error without a cause");
    } else {
        int64_t previousEnd = 0;
        for (const FilmFrame& frame : index->frames) {
            const int64_t end = frame.dataOffset + int64_t{frame.dataSize};
            // Gaps are allowed: after a frame ending at 150 the next may start at 150 or later,
            // not at 149. Starting from 0 also rules out negative offsets, which the copy below
            // relies on.
            if (frame.dataOffset < previousEnd || end > static_cast<int64_t>(size))
                fuzz::Fail("frame data overlapping or off the file");
            previousEnd = end;
            std::vector<uint8_t> bytes(data + frame.dataOffset, data + end);
            const std::size_t before = bytes.size();
            const std::vector<uint8_t> portable = PortableCinepakFrame(std::move(bytes));
            // Either unchanged or exactly 6 bytes shorter: 1000 gives 1000 or 994.
            if (portable.size() != before && portable.size() + 6 != before) fuzz::Fail("portable frame size");
        }
        if (index->cutShort && (index->cutShort->offset < 0 || index->cutShort->offset >= static_cast<int64_t>(size)))
            fuzz::Fail("walk cut short off the file");
    }
    // Checked after a refusal too.
    if (fuzz::ReadWholeFile(path) != std::vector<uint8_t>(data, data + size)) fuzz::Fail("the stream file changed");
    return 0;
}
