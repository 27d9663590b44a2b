// A file opened as a stream, then walked frame by frame as playback would walk it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/picdata.h"
#include "formats/cel_decoder.h"
#include "fuzz/fuzz_support.h"
#include "stream/stream_reader.h"

namespace {
// Calls per input, and times the walk may wrap back to its start: after a few rounds a
// walk only repeats itself, and each round of a real-sized film costs tens of
// milliseconds under the sanitizers.
constexpr int kFrameCalls = 300;
constexpr int kWraps = 3;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    const std::string path = fuzz::ScratchDir() + "/input.stream";
    fuzz::WriteWholeFile(path, data, size);

    CloseStream();
    FreeCel();
    const int opened = OpenStream(path);
    if (opened < 0 || opened > 7 || opened == 3) fuzz::Fail("unexpected open result " + std::to_string(opened));
    if ((opened == 0) != streamstate.isOpen) fuzz::Fail("open result and state disagree");
    if (opened != 0 && (streamstate.decoder || streamstate.file.IsOpen()))
        fuzz::Fail("a refused stream kept its file or decoder");
    if (opened == 0) {
        if (picdata.width <= 0 || picdata.height <= 0 || !picdata.pixels) fuzz::Fail("open stream without a picture");
        int wraps = 0;
        for (int call = 0; call < kFrameCalls && wraps < kWraps; ++call) {
            const int32_t before = streamstate.offset;
            const int result = NextStreamFrame();
            if (streamstate.offset < before) ++wraps;
            if (result < 0 || result == 1 || result == 6 || result == 7 || result > 8)
                fuzz::Fail("unexpected frame result " + std::to_string(result));
            if (!streamstate.isOpen) fuzz::Fail("a frame closed the stream");
            if (streamstate.offset < 0) fuzz::Fail("walk went before the file: " + std::to_string(streamstate.offset));
        }
    }
    CloseStream();
    if (streamstate.isOpen || streamstate.decoder || streamstate.file.IsOpen()) fuzz::Fail("CloseStream left state");
    FreeCel();
    if (fuzz::ReadWholeFile(path) != std::vector<uint8_t>(data, data + size)) fuzz::Fail("the stream file changed");
    return 0;
}
