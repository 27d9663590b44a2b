#include <iostream>
#include <optional>

#include "archive/big_listing.h"
#include "cli/command.h"
#include "core/file.h"
#include "core/file_image.h"
#include "core/picdata.h"
#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"
#include "formats/imag.h"
#include "stream/stream_reader.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli info FILE...\n"
    "Print one line per FILE telling what it holds: a 3DO CEL with its size, depth,\n"
    "colouring and packing, an IMAG picture or banner screen with its size, a 3DO\n"
    "stream with its size, codec and the frame count of its header, or \"unknown\";\n"
    "a BIG archive is told with its member count, after the picture or stream when\n"
    "the file also reads as one.\n"
    "\n"
    "      --help  show this help and exit\n"
    "\n"
    "Exit status: 0 when every FILE could be read, 1 when some could not, 2 on a\n"
    "usage error.\n";

std::string Size() { return std::to_string(picdata.width) + "x" + std::to_string(picdata.height); }

std::optional<std::string> DescribeCel(const std::string& path) {
    FreeCel();
    if (LoadCel(path) != 0) return std::nullopt;
    const uint32_t pre0 = celinfo.ccb[kCcbPre0];
    const int32_t code = static_cast<int32_t>(pre0 & kPre0DepthMask);
    const int32_t bpp = bpptable[code];
    std::string text = "CEL " + Size() + ", ";
    if (bpp < 0)
        text += "depth code " + std::to_string(code) + " (not decoded)";
    else
        text += std::to_string(bpp) + " bpp";
    text += (pre0 & kPre0UncodedFlag) ? ", uncoded" : ", coded";
    text += (celinfo.ccb[kCcbFlags] & kCcbPackedFlag) ? ", packed" : ", unpacked";
    FreeCel();
    return text;
}

std::optional<std::string> DescribeImag(const std::string& path) {
    FreeCel();
    FileImage image;
    if (ReadFileImage(path, image) != 0 || LoadImagImage(image) != 0) return std::nullopt;
    FreeCel();
    return (IsBannerScreen(image) ? "BANNER " : "IMAG ") + Size();
}

std::optional<std::string> DescribeStream(const std::string& path) {
    FreeCel();
    if (OpenStream(path) != 0) return std::nullopt;
    const std::string codec(reinterpret_cast<const char*>(&streamstate.codec), sizeof streamstate.codec);
    const std::string text =
        "STREAM " + Size() + ", " + codec + ", " + std::to_string(streamstate.frameLimit) + " frames";
    CloseStream();
    FreeCel();
    return text;
}

std::optional<std::string> DescribeBig(const std::string& path) {
    File file = File::OpenRead(path);
    if (!file.IsOpen()) return std::nullopt;
    const int64_t size = file.Size();
    const Result<uint32_t> count = BigListing::CountMembers(file, size);
    if (!count) return std::nullopt;
    const uint32_t members = *count;
    return "BIG archive, " + std::to_string(members) + (members == 1 ? " member" : " members");
}

// Tried in order; the first that recognises the file describes it.
using Describer = std::optional<std::string> (*)(const std::string& path);
const Describer kDescribers[] = {DescribeCel, DescribeImag, DescribeStream};

}  // namespace

int RunInfo(const std::vector<std::string>& args) {
    const ParsedArgs parsed = ParseArgs(args, {});
    if (!parsed.error.empty()) return UsageError("info", parsed.error);
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (parsed.operands.empty()) return UsageError("info", "no input files");

    int status = 0;
    for (const std::string& path : parsed.operands) {
        if (!File::OpenRead(path).IsOpen()) {
            std::cerr << path << ": cannot be read\n";
            status = 1;
            continue;
        }
        std::optional<std::string> description;
        for (Describer describe : kDescribers)
            if ((description = describe(path))) break;
        // An archive may also read as a picture or stream; both are told.
        if (const std::optional<std::string> archive = DescribeBig(path))
            description = description ? *description + "; " + *archive : *archive;
        std::cout << path << ": " << description.value_or("unknown") << '\n';
    }
    return status;
}

}  // namespace tarnwick::cli
