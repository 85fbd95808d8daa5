// The fifteen raster operations of image drawing and straight-alpha blending, over plain
// 4-byte pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarvo::paint {

// The ternary raster operation code (bit (P << 2 | S << 1 | D) gives the result) for a
// `Blit` value; any value outside the table copies the source.
uint8_t rasterOpCode(int32_t blitType);

// The raster operation applied bitwise to one byte of source, destination and pattern.
uint8_t applyRasterOp(uint8_t code, uint8_t source, uint8_t destination, uint8_t pattern);

// Applies the raster operation to the blue, green and red bytes of each pixel, as an image
// blitted into a fresh (black) bitmap through a device context's default (white) brush;
// the fourth byte, the pixel's alpha, stays.
void applyRasterOpOnFreshBitmap(uint8_t* pixels, size_t pixelCount, uint8_t code);

// Blends one pixel (blue, green, red, alpha) over an opaque one with straight alpha:
// each channel becomes (s * a + d * (255 - a) + 127) / 255.
void blendStraightAlpha(uint8_t* destination, const uint8_t* source);

}  // namespace quarvo::paint
