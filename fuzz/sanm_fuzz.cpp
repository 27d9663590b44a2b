// A file read as a stream of cel animations, and its frames decoded through the CEL reader.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/byte_source.h"
#include "formats/cel_picture.h"
#include "fuzz/fuzz_support.h"
#include "stream/sanm.h"

namespace {
// The count runs on across channels, so this bounds the decoding for the whole input and not for
// each channel.
constexpr std::size_t kFramesDecoded = 16;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    const std::string path = fuzz::ScratchDir() + "/input.sanim";
    fuzz::WriteWholeFile(path, data, size);
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    if (!source) fuzz::Fail("the input cannot be opened");
    const Result<SanmStream> stream = ReadSanm(**source);
    if (!stream) return 0;
    if (stream->channels.empty() || stream->FrameCount() == 0 || stream->FrameCount() > kSanmFrameLimit ||
        stream->channels.size() > kSanmChannelLimit)
        fuzz::Fail("frame or channel count out of bounds");
    std::size_t decoded = 0;
    for (const SanmChannel& channel : stream->channels) {
        for (const SanmFrame& f : channel.frames) {
            if (f.ccb >= stream->ccbs.size()) fuzz::Fail("a frame without its control block");
            // The sum may equal the size: a cel may end on the file's last byte.
            if (f.celAt < 0 || f.celAt + f.celSize > static_cast<int64_t>(size)) fuzz::Fail("a frame outside the file");
            // The count is compared before it rises, so frames 0 to 15 are decoded and the
            // seventeenth ends the run, after its own bounds checks. Frames that fail to decode
            // count too.
            if (decoded++ == kFramesDecoded) return 0;
            const Result<FileImage> cel = SanmFrameCel(**source, *stream, f);
            // A frame that does not decode is no failure here; the walk goes on with the next one.
            if (!cel) continue;
            const Result<Picture> picture = PictureOfCel(*cel);
            if (picture && (picture->width() <= 0 || picture->height() <= 0)) fuzz::Fail("a frame without pixels");
        }
    }
    return 0;
}
