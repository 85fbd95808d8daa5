// Border flood fill over a plain raster.
#pragma once

#include <cstdint>
#include <vector>

namespace quarvo::paint {

// The area reached from (x, y) through 4-connected pixels whose colour (0x00RRGGBB bits of
// the raster's 32-bit pixels) differs from `boundaryRgb`: one byte per pixel, 1 inside.
// Empty when the start lies outside the raster or on the boundary colour.
std::vector<uint8_t> floodFillArea(const uint32_t* pixels, int64_t width, int64_t height, int64_t x,
                                   int64_t y, uint32_t boundaryRgb);

}  // namespace quarvo::paint
