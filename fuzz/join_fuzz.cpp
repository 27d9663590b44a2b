// A stream's "JOIN" pieces joined, and the joined pictures read as IMAG files.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/byte_source.h"
#include "core/bytes.h"
#include "formats/cel_picture.h"
#include "fuzz/fuzz_support.h"
#include "stream/join.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    const std::string path = fuzz::ScratchDir() + "/input.stream";
    fuzz::WriteWholeFile(path, data, size);
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    if (!source) fuzz::Fail("the input cannot be opened");
    JoinedIndex joined(**source, MakeTag("IMAG"));
    std::size_t total = 0;
    // Asked for one by one, as a slide show is stepped through.
    for (std::size_t k = 0; joined.Reach(k); ++k) {
        const Result<std::vector<uint8_t>> data = ReadJoinedData(**source, joined[k]);
        if (!data) fuzz::Fail("an element the walk found cannot be read");
        total += data->size();
        const Result<Picture> picture = PictureOfImag(*data);
        if (picture && (picture->width() <= 0 || picture->height() <= 0)) fuzz::Fail("a picture without pixels");
    }
    // Walked to its end at once, the file gives the same elements and stops at the same place.
    JoinedIndex whole(**source, MakeTag("IMAG"));
    whole.ReachEnd();
    const std::optional<Error> cut = joined.CutShort(), wholeCut = whole.CutShort();
    if (whole.Found() != joined.Found() || cut.has_value() != wholeCut.has_value() ||
        (cut && (cut->offset != wholeCut->offset || cut->cause != wholeCut->cause)))
        fuzz::Fail("the walk asked slide by slide differs from the whole walk");
    // Every joined byte came from a piece of the file.
    if (total > size) fuzz::Fail("more joined bytes than the file holds");
    return 0;
}
