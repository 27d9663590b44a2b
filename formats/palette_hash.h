#pragma once
// A coded cel's colours back to palette entries without a table of every colour: the
// palette's colours hashed into 256 slots that each name one entry, and the entry's colour
// compared with the one looked up, so that the answer is exact.

#include <cstdint>
#include <optional>
#include <span>

namespace tarnwick {

struct PaletteHash {
    uint32_t multiplier = 0;  // a colour's slot is the top byte of colour * multiplier
    alignas(64) uint8_t slot[256] = {};
    alignas(64) uint16_t colour[32] = {};  // of each entry; 0xFFFF, which no colour is, past the palette

    uint32_t SlotOf(uint32_t colour555) const { return colour555 * multiplier >> 24; }
};

// A hash in which each distinct colour of the palette's first `entries` (at most 32) has a
// slot of its own, naming the first entry of that colour; none when the multipliers tried
// all put two colours in one slot.
std::optional<PaletteHash> HashPalette(std::span<const uint16_t> plut, int32_t entries);

// Picture words to entries (see CelValues): each word's 5:5:5 colour to its entry, and
// undrawn words (alpha byte 0xFF) to `undrawn`. Returns whether a colour had no entry
// (its value is then not an entry), and sets `anyUndrawn` when a word was undrawn.
bool LookUpHashed(const PaletteHash& hash, const uint32_t* words, int64_t count, uint32_t undrawn, uint32_t* out,
                  bool& anyUndrawn);

// Whether LookUpHashed runs its vector loop on this processor; the plain one is slower
// than the colour table it stands in for.
bool HashedLookUpIsFast();

}  // namespace tarnwick
