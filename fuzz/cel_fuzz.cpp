// A file read as a CEL and, when its depth is one the tool decodes, decoded into the picture.

#include <cstddef>
#include <cstdint>

#include "core/file_image.h"
#include "core/picdata.h"
#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    FreeCel();
    FileImage image;
    if (!MakeFileImage(data, static_cast<int64_t>(size), image)) fuzz::Fail("no file image");
    const int loaded = LoadCelImage(image);
    if (loaded < 0 || loaded > 5) fuzz::Fail("unexpected reader result " + std::to_string(loaded));
    if (loaded != 0) {
        if (celinfo.pdat) fuzz::Fail("a refused file left pixel data");
    } else {
        if (picdata.width <= 0 || picdata.height <= 0 ||
            int64_t{picdata.width} * picdata.height > kCelPixelLimit)
            fuzz::Fail("accepted picture size out of bounds");
        if (celinfo.pdatsize < 0 || celinfo.pdatsize > static_cast<int64_t>(size))
            fuzz::Fail("pixel data size out of bounds");
        if (bpptable[celinfo.ccb[kCcbPre0] & kPre0DepthMask] != -1) {
            const int decoded = DecodeCel();
            if (decoded == 2) return 0;  // no memory for the picture
            if (decoded != 0 || !picdata.pixels) fuzz::Fail("decoding failed");
            const int64_t count = int64_t{picdata.width} * picdata.height;
            if (!fuzz::TopBytesAre(picdata.pixels.get(), count, 3, 0)) fuzz::Fail("pixel word with a stray top byte");
        }
    }
    FreeCel();
    if (celinfo.pdat || picdata.pixels) fuzz::Fail("FreeCel left memory behind");
    return 0;
}
