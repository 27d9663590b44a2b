#pragma once
// The sets of vector loops a decoder may run, and the one place that asks the processor
// which of them it has. Every set gives the plain loops' results bit for bit: the plain
// loops are the rule, the others only faster.

// GCC and clang, on x86-64 Linux.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__)
#define TARNWICK_HAVE_AVX2_LOOPS 1
#endif

namespace tarnwick {

// Plain C++ for any processor, AVX2, and AVX-512 byte permutes on 256-bit registers. A
// processor that runs a set runs every set before it.
enum class LoopSet { Plain, Avx2, Vbmi };

bool ProcessorRuns(LoopSet set);
// The last set the processor runs; asked once.
LoopSet BestLoopSet();

}  // namespace tarnwick
