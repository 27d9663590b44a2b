/*
 * Builds a slide show stream in memory: one encoded picture is cut into JOIN chunks and repeated
 * for each slide. With sound, a header leads the file and one sample chunk follows each slide's
 * pieces, sharing their time.
 */
#include "slide_show.h"

#include <algorithm>

#include "audio/sound_builder.h"
#include "picture_fixtures.h"
#include "stream/stream_builder.h"

namespace tarnwick::bench {
namespace {

using testing::Be32;
using testing::Join;
using testing::Tag;

constexpr std::size_t kPiece = 16384;
constexpr uint32_t kTicksPerSecond = 240;
// Two bytes for each mono sample; must agree with the rate, channels and width given to
// SoundHeader.
constexpr uint32_t kSoundBytesPerSecond = 2 * 22050;

void Append(testing::Bytes& out, const testing::Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// A header piece with the whole size, then data pieces, all at the slide's stream time.
void AppendSlide(testing::Bytes& out, const testing::Bytes& imag, uint32_t time) {
    for (std::size_t at = 0; at < imag.size(); at += kPiece) {
        // The last piece may be short: 40000 bytes go out as 16384, 16384 and 7232.
        const std::size_t size = std::min(imag.size() - at, kPiece);
        // A picture of at most kPiece bytes is a header piece alone, with no JDAT.
        const testing::Bytes fields =
            at == 0 ? Join({Tag("JHDR"), Be32(static_cast<uint32_t>(imag.size())), Be32(0), Be32(0)}) : Tag("JDAT");
        const testing::Bytes data(imag.begin() + static_cast<std::ptrdiff_t>(at),
                                  imag.begin() + static_cast<std::ptrdiff_t>(at + size));
        Append(out, testing::TimedChunk("JOIN", time, 0, "IMAG", Join({fields, Be32(static_cast<uint32_t>(size)), data})));
    }
}

}  // namespace

std::vector<uint8_t> SlideShowFile(int slides, bool sound) {
    const testing::Bytes imag = SlidePictureFile();
    testing::Bytes file = sound ? testing::SoundHeader(22050, 1, 16, {}) : testing::Bytes{};
    const testing::Bytes second(kSoundBytesPerSecond, 0x11);
    // With zero slides the file is just the sound header, or empty without sound.
    for (int k = 0; k < slides; ++k) {
        const uint32_t time = static_cast<uint32_t>(k) * kTicksPerSecond;
        AppendSlide(file, imag, time);
        if (sound) Append(file, testing::SampleChunk(time, second));
    }
    return file;
}

std::vector<uint8_t> SlidePictureFile() { return Bytes(Imag()); }

}  // namespace tarnwick::bench
