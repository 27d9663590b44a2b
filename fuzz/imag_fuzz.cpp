// A file read as an IMAG picture or a banner screen.

#include <cstddef>
#include <cstdint>

#include "core/file_image.h"
#include "core/picdata.h"
#include "formats/cel_decoder.h"
#include "formats/imag.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    FreeCel();
    FileImage image;
    if (!MakeFileImage(data, static_cast<int64_t>(size), image)) fuzz::Fail("no file image");
    const int result = LoadImagImage(image);
    if (result < 0 || result > 4) fuzz::Fail("unexpected reader result " + std::to_string(result));
    if (result != 0) {
        if (picdata.pixels) fuzz::Fail("a refused file left a picture");
    } else {
        const int64_t count = int64_t{picdata.width} * picdata.height;
        if (picdata.width <= 0 || picdata.height <= 0 || count > kImagPixelLimit || !picdata.pixels)
            fuzz::Fail("accepted picture out of bounds");
        if (!fuzz::TopBytesAre(picdata.pixels.get(), count, 1, 0)) fuzz::Fail("pixel word with a top byte");
    }
    FreeCel();
    return 0;
}
