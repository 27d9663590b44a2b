// The loops of vdl.h that map bands and 32-bit words, and take whole tables from lists:
// each call goes to the set of loops it names, or to the best the processor runs.

#include "formats/vdl.h"

#include "formats/avx2_loops.h"
#include "formats/plain_loops.h"
#include "formats/vbmi_loops.h"

namespace tarnwick {

bool TakeWholeTable(LoopSet loops, const uint8_t* words, PackedColourTable& table) {
#ifdef TARNWICK_HAVE_AVX2_LOOPS
    if (loops != LoopSet::Plain) return Avx2TableLoops::WholeTable(words, table.rgb.data());
#endif
    return false;
}

void MapDeepColour(LoopSet loops, const uint8_t* words, int64_t count, uint32_t* out) {
#ifdef TARNWICK_HAVE_AVX2_LOOPS
    if (loops == LoopSet::Vbmi) return VbmiTableLoops::DeepColour(words, count, out);
    if (loops == LoopSet::Avx2) return Avx2TableLoops::DeepColour(words, count, out);
#endif
    MapDeepColourPlain(words, count, out);
}

void MapDeepColour(const uint8_t* words, int64_t count, uint32_t* out) {
    MapDeepColour(BestLoopSet(), words, count, out);
}

void MapBandThroughTables(LoopSet loops, const PackedColourTable& upperTable, const PackedColourTable& lowerTable,
                          const uint8_t* words, int32_t count, uint32_t* upper, uint32_t* lower) {
#ifdef TARNWICK_HAVE_AVX2_LOOPS
    // The fixed table for values with the top bit set is left to the plain loop.
    if (!upperTable.fixedForTopBit && !lowerTable.fixedForTopBit) {
        if (loops == LoopSet::Vbmi) return VbmiTableLoops::Band(upperTable, lowerTable, words, count, upper, lower);
        if (loops == LoopSet::Avx2) return Avx2TableLoops::Band(upperTable, lowerTable, words, count, upper, lower);
    }
#endif
    MapThroughTable(upperTable, words, count, 4, upper);
    MapThroughTable(lowerTable, words + 2, count, 4, lower);
}

void MapBandThroughTables(const PackedColourTable& upperTable, const PackedColourTable& lowerTable,
                          const uint8_t* words, int32_t count, uint32_t* upper, uint32_t* lower) {
    MapBandThroughTables(BestLoopSet(), upperTable, lowerTable, words, count, upper, lower);
}

}  // namespace tarnwick
