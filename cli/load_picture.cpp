#include "cli/load_picture.h"

#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"
#include "formats/imag.h"

namespace tarnwick::cli {

int LoadPictureFile(const std::string& path) {
    FreeCel();
    int result = LoadCel(path);
    if (result == 0) {
        // A CEL of a depth that is not decoded is no other kind of file either.
        if (bpptable[celinfo.ccb[kCcbPre0] & kPre0DepthMask] == -1) return 1;
        result = DecodeCel();
    }
    if (result != 0) result = LoadImag(path);
    return result == 0 ? 0 : 1;
}

}  // namespace tarnwick::cli
