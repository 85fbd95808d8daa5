// Rows of 4-byte pixels (blue, green, red, fourth byte) written as 3-byte pixels, as the BMP
// and PNG writers store them; four pixels at a time where the processor has SSSE3.
#pragma once

#include <cstdint>

namespace codec {

// Blue, green and red of the row's width pixels, 3 bytes a pixel, to out.
void packRowBgr(const uint8_t* row, int32_t width, uint8_t* out);

// Red, green and blue of the row's width pixels, each byte minus the same byte of the pixel to
// its left (0 left of the first pixel): PNG's Sub filter. 3 bytes a pixel to out.
void filterRowSubRgb(const uint8_t* row, int32_t width, uint8_t* out);

}  // namespace codec
