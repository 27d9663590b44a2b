#pragma once
// Pixel runs, the inner loops of the picture decoders. WithPixelRuns builds a decoder once
// with each set of runs (plain_loops.h, avx2_loops.h) and runs the one the processor
// takes; everything the decoder calls is inlined into it, so the compiler's own vectorised
// loops are AVX2 in that version too.

#include "formats/avx2_loops.h"
#include "formats/loop_set.h"
#include "formats/plain_loops.h"

namespace tarnwick {

#ifdef TARNWICK_HAVE_AVX2_LOOPS
template <class Decode>
[[gnu::target("avx2"), gnu::flatten]] void RunWithAvx2Runs(const Decode& decode) {
    decode(Avx2Runs{});
}
#endif

template <class Decode>
[[gnu::flatten]] void RunWithPlainRuns(const Decode& decode) {
    decode(PlainRuns{});
}

// Calls decode(kit) with the kit this processor runs best.
template <class Decode>
void WithPixelRuns(const Decode& decode) {
#ifdef TARNWICK_HAVE_AVX2_LOOPS
    // No pixel runs of their own for AVX-512: its processors take the AVX2 ones.
    if (ProcessorRuns(LoopSet::Avx2)) return RunWithAvx2Runs(decode);
#endif
    RunWithPlainRuns(decode);
}

}  // namespace tarnwick
