#include "core/loader.h"

#include <algorithm>

#include "core/file_image.h"
#include "core/picdata.h"
#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"
#include "formats/imag.h"
#include "load/frame_sequence.h"
#include "stream/stream_reader.h"

namespace tarnwick {
namespace {

// Animations and slide shows the readers above do not take show their first frame.
int LoadFirstFrame(const std::string& path) {
    Result<std::vector<std::unique_ptr<FrameSequence>>> sequences = OpenFrameSequences(path);
    if (!sequences) return 1;
    Result<Frame> first = sequences->front()->Next();
    if (!first) return 1;
    const Picture& p = first->picture;
    picdata.width = p.width();
    picdata.height = p.height();
    if (!AllocatePicturePixels()) return 1;
    std::copy_n(p.pixels(), p.pixelCount(), picdata.pixels.get());
    return 0;
}

}  // namespace

int LoadResourceFile(const std::string& path) {
    FreeCel();
    CloseStream();
    // The picture readers share one read of the file.
    FileImage image;
    int result = ReadFileImage(path, image);
    if (result == 0) {
        result = LoadCelImage(image);
        if (result == 0) {
            // A CEL of a depth that is not decoded is no other kind of file either.
            if (bpptable[celinfo.ccb[kCcbPre0] & kPre0DepthMask] == -1) return 1;
            result = DecodeCel();
        }
        if (result != 0) result = LoadImagImage(image);
    }
    if (result != 0) {
        image = FileImage{};
        result = OpenStream(path);
    }
    if (result != 0) result = LoadFirstFrame(path);
    return result == 0 ? 0 : 1;
}

}  // namespace tarnwick
