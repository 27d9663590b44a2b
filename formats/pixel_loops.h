#pragma once
// Marks a function whose pixel loops are worth building twice: for AVX2 and for any x86-64
// processor; the loader picks the version the processor runs. Everything it calls is
// inlined into it, so that the loops are part of both versions.

// GCC only: clang refuses target_clones together with flatten.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__)
#define TARNWICK_PIXEL_LOOPS [[gnu::target_clones("avx2", "default"), gnu::flatten]]
#else
#define TARNWICK_PIXEL_LOOPS
#endif
