#pragma once
// Turns the pixel data of the loaded CEL into picdata's 32-bit picture.

#include <cstdint>

namespace tarnwick {

// Bits per pixel by depth code (PRE0 & 7); -1 marks a depth that is not decoded.
extern const int32_t bpptable[8];

// The bit reader's position: the next unread bit of the current byte (0 is the most
// significant) and the whole bytes the last ReadBits call finished.
extern int32_t bitpos;
extern int32_t bytesused;

// 0 decoded; 1 the depth code is 0 or 7; 2 the picture's memory cannot be had.
// Pixels the data leaves undrawn, or whose data lies past the copied bytes, are 0xFF000000.
int DecodeCel();

// The n bits (1 to 16) from bit `bitpos` of *p on, most significant first. Touches only
// the bytes holding them; afterwards `bytesused` tells how far p moves.
uint32_t ReadBits(const uint8_t* p, int n);

// Pixel words of an indexed value (1 to 8 bits) and a 16-bit value, for the loaded CEL's
// palette and uncoded flag.
uint32_t MapIndexedColor(uint32_t value, int32_t bpp);
uint32_t MapColor16(uint32_t value);

// Releases the CEL's pixel-data copy and picdata's pixels.
void FreeCel();

}  // namespace tarnwick
