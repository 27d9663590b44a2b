#pragma once
// The one order in which the readers are asked about a file; every caller that tries
// readers walks this list.

#include <array>

namespace tarnwick {

enum class Reader { Anim, Cel, Imag, StreamedFrames, Film, Sound };

// ANIM before CEL: an animation's first chunks are a CEL's. The pictures read whole (CEL,
// then IMAG and banner screens) before the readers that walk a stream: streamed cel
// animations and slide shows, then film. Sound comes last: a stream with a film is told by
// its film, one with sound alone by its sound.
inline constexpr std::array kReaderOrder{Reader::Anim, Reader::Cel, Reader::Imag, Reader::StreamedFrames,
                                         Reader::Film, Reader::Sound};

}  // namespace tarnwick
