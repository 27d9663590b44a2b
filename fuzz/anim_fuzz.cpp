// A file read as an ANIM, and its frames decoded through the CEL reader.

#include <cstddef>
#include <cstdint>

#include "core/file_image.h"
#include "formats/anim.h"
#include "formats/cel_picture.h"
#include "fuzz/fuzz_support.h"

namespace {
// Frames decoded per input: later ones take the same paths.
constexpr std::size_t kFramesDecoded = 16;
}  // namespace

// Copies the input into a file image, lets ReadAnim find the frames, then turns the first ones
// into cels of their own and decodes each. The frame offsets are checked before AnimFrameCel uses
// them to build a cel from the file's bytes. A refused file ends the input quietly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    Result<FileImage> made = MakeFileImage(data, static_cast<int64_t>(size));
    if (!made) fuzz::Fail("no file image");
    const FileImage& image = *made;
    const Result<AnimFile> anim = ReadAnim(image.bytes.get(), image.size);
    if (!anim) return 0;
    if (anim->frames.empty() || anim->frames.size() > kAnimFrameLimit) fuzz::Fail("frame count out of bounds");
    for (std::size_t k = 0; k < anim->frames.size() && k < kFramesDecoded; ++k) {
        const AnimFrame& f = anim->frames[k];
        // plutAt has only an upper bound, so a negative value passes, while pdatAt must come after
        // ccbAt.
        if (f.ccbAt < 0 || f.ccbAt >= image.size || f.pdatAt <= f.ccbAt || f.pdatAt >= image.size || f.plutAt >= image.size)
            fuzz::Fail("a frame's chunks lie outside the file");
        const FileImage cel = AnimFrameCel(image.bytes.get(), image.size, f);
        if (cel.size > image.size + 8) fuzz::Fail("a frame's cel is larger than the file");
        const Result<Picture> picture = PictureOfCel(cel);
        // A refused picture is passed over and the loop goes on to the next frame.
        if (picture && (picture->width() <= 0 || picture->height() <= 0)) fuzz::Fail("a frame without pixels");
    }
    return 0;
}
