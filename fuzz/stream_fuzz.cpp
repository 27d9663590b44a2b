// A file opened as a stream, then walked frame by frame as playback would walk it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "stream/film_stream.h"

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

    {
        Result<FilmStream> stream = FilmStream::Open(path);
        if (!stream)
            fuzz::ExpectRefusal(stream.error(), {ErrorCode::CannotOpen, ErrorCode::TooLarge, ErrorCode::NotThisKind,
                                                 ErrorCode::NotFound, ErrorCode::BadData, ErrorCode::Unsupported,
                                                 ErrorCode::OutOfMemory});
        if (stream) {
            const Picture& picture = stream->picture();
            if (picture.width() <= 0 || picture.height() <= 0 || picture.width() > kFilmSideLimit ||
                picture.height() > kFilmSideLimit || picture.empty())
                fuzz::Fail("open stream without a sound picture");
            int wraps = 0;
            for (int call = 0; call < kFrameCalls && wraps < kWraps; ++call) {
                const int64_t before = stream->offset();
                const Status next = stream->Next();
                if (stream->offset() < before) ++wraps;
                if (!next)
                    fuzz::ExpectRefusal(next.error(), {ErrorCode::NotFound, ErrorCode::NotThisKind, ErrorCode::BadData,
                                                       ErrorCode::TooLarge, ErrorCode::OutOfMemory});
                if (stream->offset() < 0) fuzz::Fail("walk went before the file: " + std::to_string(stream->offset()));
            }
        }
    }
    if (fuzz::ReadWholeFile(path) != std::vector<uint8_t>(data, data + size)) fuzz::Fail("the stream file changed");
    return 0;
}
