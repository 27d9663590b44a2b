#include <iostream>
#include <optional>

#include "archive/big_listing.h"
#include "audio/sound_file.h"
#include "audio/stream_sound.h"
#include "cli/command.h"
#include "cli/stream_facts.h"
#include "core/file.h"
#include "formats/cel_reader.h"
#include "formats/imag.h"
#include "load/frame_sequence.h"
#include "stream/film_stream.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli info FILE...\n"
    "Print one line per FILE telling what it holds: a 3DO CEL with its size, depth,\n"
    "colouring and packing, an IMAG picture or banner screen with its size, a 3DO\n"
    "stream with its size, codec, the frame count of its header, its frames a second\n"
    "(from the frames' stream times) and its sound, a stream with sound only, an\n"
    "AIFF or AIFC sound file with its sound, or \"unknown\". Sound is told as its\n"
    "coding (SDX2, 8-bit or 16-bit), rate, channels and length, as in\n"
    "\"STREAM 160x120, cvid, 367 frames, 30 fps, sound SDX2 22050 Hz mono, 12.3 s\"\n"
    "or \"AIFC SDX2 22050 Hz mono, 12.3 s\";\n"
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
           std::to_string(facts.frameCount) + " frames" + StreamFilmAndSoundFacts(path);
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

// An animation with several channels is told by its first channel and the channel count;
// a slide show with the sound that goes with it.
std::optional<std::string> DescribeFrames(const std::string& path) {
    Result<std::vector<std::unique_ptr<FrameSequence>>> sequences = OpenFrameSequences(path);
    if (!sequences) return std::nullopt;
    std::string text = sequences->front()->Describe();
    if (sequences->size() > 1) text += ", " + std::to_string(sequences->size()) + " channels";
    if (text.starts_with("SLIDES"))
        if (const Result<Sound> sound = ReadStreamSound(path)) text += ", sound " + DescribeSound(*sound);
    return text;
}

// Sound files, and streams whose sound is all that can be read.
std::optional<std::string> DescribeSoundFile(const std::string& path) {
    const auto sound = ReadSound(path);
    if (!sound) return std::nullopt;
    switch (sound->container) {
        case SoundContainer::Aiff: return "AIFF " + DescribeSound(*sound);
        case SoundContainer::Aifc: return "AIFC " + DescribeSound(*sound);
        case SoundContainer::Stream: break;
    }
    return "STREAM sound " + DescribeSound(*sound);
}

// Tried in order; the first that recognises the file describes it.
using Describer = std::optional<std::string> (*)(const std::string& path);
const Describer kDescribers[] = {DescribeFrames, DescribeCel, DescribeImag, DescribeStream, DescribeSoundFile};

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
