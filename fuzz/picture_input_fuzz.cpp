// A file taken in as a picture to write (PNG or BMP), its size from the header alone the
// decoded picture's, then written as a packed 16-bit CEL and read back.

#include <cstddef>
#include <cstdint>

#include "core/bytes.h"
#include "core/picture_input.h"
#include "formats/cel_picture.h"
#include "formats/cel_writer.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    const Result<Picture> picture = DecodePictureInput(data, size);
    const Result<PictureSize> told = PictureInputSize(data, size);
    if (picture && (!told || told->width != picture->width() || told->height != picture->height()))
        fuzz::Fail("the header's size is not the decoded picture's");
    if (!picture) return 0;
    if (picture->empty() || picture->pixelCount() > kPictureInputPixelLimit) fuzz::Fail("accepted picture out of bounds");
    if (!fuzz::TopBytesAre(picture->pixels(), picture->pixelCount(), 1, 0xFF000000)) fuzz::Fail("pixel word with a top byte");
    const Result<std::vector<uint8_t>> cel = EncodeCel(*picture, CelForm{16, true, true, false, false});
    if (!cel) return 0;  // too large for a cel
    const Result<Picture> back = PictureOfCel(*cel);
    if (!back) fuzz::Fail("a written cel does not read: " + back.error().Message());
    for (int64_t i = 0; i < picture->pixelCount(); ++i) {
        const uint32_t word = picture->pixels()[i];
        const uint32_t want = word == 0xFF000000 ? word : Rgb555To888(Rgb888To555(word));
        if (back->pixels()[i] != want) fuzz::Fail("a written cel reads back otherwise");
    }
    return 0;
}
