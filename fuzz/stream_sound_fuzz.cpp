// A file read for the sound of a stream, as `audio`, `info` and `movie` read it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/stream_sound.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    const std::string path = fuzz::ScratchDir() + "/input.stream";
    fuzz::WriteWholeFile(path, data, size);
    const Result<Sound> sound = ReadStreamSound(path);
    if (!sound) {
        // A refusal is a good outcome as long as it carries a cause.
        if (sound.error().cause.empty()) fuzz::Fail("an error without a cause");
    } else {
        const SoundFormat& f = sound->format;
        if (f.rate <= 0 || f.rate > kMaxSoundRate || f.channels <= 0 || f.channels > kMaxSoundChannels)
            fuzz::Fail("accepted format out of bounds");
        // The samples are counted singly, not by frame: with 2 channels, 7 samples would leave
        // half a frame.
        if (sound->samples.size() % static_cast<std::size_t>(f.channels) != 0) fuzz::Fail("a frame cut in two");
        // No coding makes more than one sample of one input byte.
        if (sound->samples.size() > size) fuzz::Fail("more samples than input bytes");
        // Starting from 0 also catches a negative first place. Equal neighbours pass, and so does
        // a chunk placed exactly at the end of the sound.
        int64_t previous = 0;
        for (const SoundChunkTime& chunk : sound->chunks) {
            if (chunk.firstFrame < previous || chunk.firstFrame > sound->Frames()) fuzz::Fail("chunk place out of order");
            previous = chunk.firstFrame;
        }
        for (const Error& warning : sound->warnings)
            if (warning.offset < 0 || warning.offset >= static_cast<int64_t>(size)) fuzz::Fail("warning off the file");
    }
    // Reading must leave the file as it was, whether the sound was accepted or refused, so this
    // stands behind both branches.
    if (fuzz::ReadWholeFile(path) != std::vector<uint8_t>(data, data + size)) fuzz::Fail("the stream file changed");
    return 0;
}
