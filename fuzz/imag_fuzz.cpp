// A file read as an IMAG picture or a banner screen.

#include <cstddef>
#include <cstdint>

#include "core/file_image.h"
#include "formats/imag.h"
#include "fuzz/fuzz_support.h"

// Reads the input with ReadImag and checks either the kind of refusal or the picture's bounds and
// pixel words.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    const Result<FileImage> image = MakeFileImage(data, static_cast<int64_t>(size));
    if (!image) fuzz::Fail("no file image");
    const Result<ImagPicture> imag = ReadImag(*image);
    if (!imag) {
        fuzz::ExpectRefusal(imag.error(), {ErrorCode::NotThisKind, ErrorCode::BadData, ErrorCode::TooLarge, ErrorCode::OutOfMemory});
        return 0;
    }
    const Picture& picture = imag->picture;
    // Bounds come first, so the pixel scan below runs over a picture that has pixels and is within
    // the limit.
    if (picture.width() <= 0 || picture.height() <= 0 || picture.pixelCount() > kImagPixelLimit || picture.empty())
        fuzz::Fail("accepted picture out of bounds");
    // Here 0xFF is refused as well: each word's top byte must be zero.
    if (!fuzz::TopBytesAre(picture.pixels(), picture.pixelCount(), 1, 0)) fuzz::Fail("pixel word with a top byte");
    return 0;
}
