// Bytes read as an AIFF or AIFC sound file.

#include <cstddef>
#include <cstdint>

#include "audio/aiff.h"
#include "fuzz/fuzz_support.h"

// Passes the raw bytes to ReadAiff: a refusal needs only a cause, while an accepted sound must
// keep its rate, channel count and sample count within bounds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    const Result<Sound> sound = ReadAiff(data, size);
    if (!sound) {
        if (sound.error().cause.empty()) fuzz::Fail("an error without a cause");
        return 0;
    }
    const SoundFormat& f = sound->format;
    if (f.rate <= 0 || f.rate > kMaxSoundRate || f.channels <= 0 || f.channels > kMaxSoundChannels)
        fuzz::Fail("accepted format out of bounds");
    // The checks above leave the divisor at least 1; with 2 channels, 5 samples fail here.
    if (sound->samples.size() % static_cast<std::size_t>(f.channels) != 0) fuzz::Fail("a frame cut in two");
    if (sound->samples.size() > size) fuzz::Fail("more samples than input bytes");
    return 0;
}
