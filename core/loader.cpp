#include "core/loader.h"

#include "core/file_image.h"
#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"
#include "formats/imag.h"
#include "stream/stream_reader.h"

namespace tarnwick {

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
    return result == 0 ? 0 : 1;
}

}  // namespace tarnwick
