/*
 * Asks the processor once for its best set of loops and answers later questions by comparing
 * against that.
 */
#include "formats/loop_set.h"

namespace tarnwick {
namespace {

#ifdef TARNWICK_HAVE_AVX2_LOOPS
LoopSet AskProcessor() {
    __builtin_cpu_init();  // in case this runs before the runtime's own constructor
    if (!__builtin_cpu_supports("avx2")) return LoopSet::Plain;
    // Vbmi code is built for all four extensions, so lacking one means Avx2.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi"))
        return LoopSet::Vbmi;
    return LoopSet::Avx2;
}
#else
LoopSet AskProcessor() { return LoopSet::Plain; }
#endif

}  // namespace

LoopSet BestLoopSet() {
    static const LoopSet best = AskProcessor();
    return best;
}

// Needs LoopSet's ascending order: with Avx2 (1) best, Plain (0) passes and Vbmi (2) fails.
bool ProcessorRuns(LoopSet set) { return static_cast<int>(set) <= static_cast<int>(BestLoopSet()); }

}  // namespace tarnwick
