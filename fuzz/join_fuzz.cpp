// A stream's "JOIN" pieces joined, and the joined pictures read as IMAG files.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/byte_source.h"
#include "formats/cel_picture.h"
#include "fuzz/fuzz_support.h"
#include "stream/join.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    const std::string path = fuzz::ScratchDir() + "/input.stream";
    fuzz::WriteWholeFile(path, data, size);
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    if (!source) fuzz::Fail("the input cannot be opened");
    const Result<std::vector<JoinedElement>> joined = ReadJoined(**source);
    if (!joined) return 0;
    std::size_t total = 0;
    for (const JoinedElement& e : *joined) {
        const Result<std::vector<uint8_t>> data = ReadJoinedData(**source, e);
        if (!data) fuzz::Fail("an element the walk found cannot be read");
        total += data->size();
        const Result<Picture> picture = PictureOfImag(*data);
        if (picture && (picture->width() <= 0 || picture->height() <= 0)) fuzz::Fail("a picture without pixels");
    }
    // Every joined byte came from a piece of the file.
    if (total > size) fuzz::Fail("more joined bytes than the file holds");
    return 0;
}
