// A file read as a CEL and, when its depth is one the tool decodes, decoded into a picture.

#include <cstddef>
#include <cstdint>

#include "core/file_image.h"
#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"
#include "fuzz/fuzz_support.h"

// Reads the input with ReadCel and then decodes it with DecodeCel, checking size limits between
// the two steps. Each step has its own list of refusals it may give.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    const Result<FileImage> image = MakeFileImage(data, static_cast<int64_t>(size));
    if (!image) fuzz::Fail("no file image");
    const Result<CelFile> cel = ReadCel(*image);
    if (!cel) {
        fuzz::ExpectRefusal(cel.error(), {ErrorCode::NotThisKind, ErrorCode::BadData, ErrorCode::TooLarge, ErrorCode::OutOfMemory});
        return 0;
    }
    // Widened before multiplying, so that a large width and height cannot overflow 32 bits and
    // slip under the limit.
    if (cel->width <= 0 || cel->height <= 0 || int64_t{cel->width} * cel->height > kCelPixelLimit)
        fuzz::Fail("accepted picture size out of bounds");
    if (cel->pdat.size() > size || cel->pdat.size() % 4 != 0) fuzz::Fail("pixel data size out of bounds");
    if (cel->BitsPerPixel() < 0) return 0;
    const Result<Picture> picture = DecodeCel(*cel);
    if (!picture) {
        // Once ReadCel has accepted the file, lack of memory is the one refusal allowed.
        fuzz::ExpectRefusal(picture.error(), {ErrorCode::OutOfMemory});
        return 0;
    }
    // Top bytes 0x00 and 0xFF pass; a word such as 0x80123456 fails.
    if (!fuzz::TopBytesAre(picture->pixels(), picture->pixelCount(), 3, 0)) fuzz::Fail("pixel word with a stray top byte");
    return 0;
}
