#pragma once
// How the C library's heap treats memory a decoder frees.

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace tarnwick {

// Folder conversion decodes picture after picture of like sizes. Keeping freed memory in
// the heap lets the next picture reuse it; handing it back to the system makes the next
// one fault every page in afresh, which took over half of a folder's conversion time.
inline void KeepFreedMemory() {
#ifdef M_MMAP_THRESHOLD
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

}  // namespace tarnwick
