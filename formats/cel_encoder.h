#pragma once
// CEL pixel data from a picture: the inverse of the CEL pixel decoder.

#include <cstdint>
#include <span>
#include <vector>

#include "core/error.h"
#include "core/picture.h"
#include "formats/cel_reader.h"

namespace tarnwick {

// The control block's flag that draws pixels of colour 0; when clear the console leaves
// them undrawn.
constexpr uint32_t kCcbDrawsBlackFlag = 0x00000020;

// How a CEL lays out its pixels.
struct CelForm {
    int32_t bpp = 16;  // 1, 2, 4, 6, 8 or 16
    bool uncoded = true;
    bool packed = false;
    bool leftRight = false;   // unpacked 16 bits: two rows share every word
    bool drawsBlack = false;  // colour 0 is drawn, so unpacked rows have no undrawn pixels

    static CelForm Of(const CelFile& cel);
    // Palette entries a coded cel of this depth reaches: 2, 4, 16, or 32.
    int32_t PaletteEntries() const;
};

// Values of every pixel, top row first: palette indices (coded) or colours (uncoded), and
// kTransparentValue for the undrawn pixels of packed rows. Colours are taken at the
// console's five bits a part: a coded colour goes to the first entry of `plut` that gives
// it, and is refused, with its place, when none does; an uncoded 8-bit colour keeps the
// top bits of each part that 3:3:2 holds. An undrawn pixel of an unpacked row becomes
// colour 0, which the console leaves undrawn unless the cel draws black.
// A coded 8-bit value carries the pixel's multiply value in its top three bits: where the
// pixel keeps its colour index in `kept` (the original's values, see DecodeCelValues8), or
// its entry there gives the same colour, the kept value is used whole; elsewhere the
// multiply value is 7, which leaves the colour as the palette gives it.
Result<std::vector<uint32_t>> CelValues(const Picture& picture, const CelForm& form, std::span<const uint16_t> plut,
                                        std::span<const uint32_t> kept = {});

// The distinct colours of pictures taken one at a time.
class PictureColours {
public:
    void Add(const Picture& picture);
    // The colours (and black, when unpacked rows leave pixels undrawn) as a palette for
    // `form`, in rising order; refused, with their number, when they are more than the
    // depth reaches.
    Result<std::vector<uint16_t>> Palette(const CelForm& form) const;

private:
    std::vector<bool> seen_ = std::vector<bool>(0x8000, false);
    bool undrawn_ = false;
    std::size_t pictures_ = 0;
};

// The palette of PictureColours for `pictures`.
Result<std::vector<uint16_t>> PaletteOfPictures(std::span<const Picture> pictures, const CelForm& form);

// The pixel data for `values` (after any preamble words). Refused when a packed row is
// longer than its offset field can tell.
Result<std::vector<uint8_t>> EncodeCelPixels(const std::vector<uint32_t>& values, int32_t width, int32_t height,
                                             const CelForm& form);

// Refused when a picture of this size does not fit the control block's fields or the
// reader's limit.
Status CheckCelSize(int32_t width, int32_t height, const CelForm& form);

// The preamble words of a new cel.
uint32_t CelPre0(const CelForm& form, int32_t height);
uint32_t CelPre1(const CelForm& form, int32_t width);

}  // namespace tarnwick
