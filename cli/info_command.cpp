#include <iostream>
#include <optional>

#include "archive/big_listing.h"
#include "cli/command.h"
#include "core/file.h"
#include "formats/cel_reader.h"
#include "formats/imag.h"
#include "stream/film_stream.h"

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

std::string Size(int32_t width, int32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

std::optional<std::string> DescribeCel(const std::string& path) {
    const Result<CelFile> cel = ReadCelFile(path);
    if (!cel) return std::nullopt;
    const int32_t bpp = cel->BitsPerPixel();
    std::string text = "CEL " + Size(cel->width, cel->height) + ", ";
    if (bpp < 0)
        text += "depth code " + std::to_string(cel->DepthCode()) + " (not decoded)";
    else
        text += std::to_string(bpp) + " bpp";
    text += cel->Uncoded() ? ", uncoded" : ", coded";
    text += cel->Packed() ? ", packed" : ", unpacked";
    return text;
}

std::optional<std::string> DescribeImag(const std::string& path) {
    const Result<ImagPicture> imag = ReadImagFile(path);
    if (!imag) return std::nullopt;
    return (imag->kind == ImagKind::Banner ? "BANNER " : "IMAG ") + Size(imag->picture.width(), imag->picture.height());
}

std::optional<std::string> DescribeStream(const std::string& path) {
    const Result<FilmStream> stream = FilmStream::Open(path);
    if (!stream) return std::nullopt;
    const FilmFacts& facts = stream->facts();
    return "STREAM " + Size(facts.width, facts.height) + ", " + facts.CodecName() + ", " +
           std::to_string(facts.frameCount) + " frames";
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
