// Caps on sizes that come from callers, so that no argument can ask for unbounded memory.
#pragma once

#include <cstdint>

namespace quarvo::paint {

// Largest raster the control renders (GetImage, flood fill, image layers): 64 Mpixels.
inline constexpr int64_t kMaxRasterPixels = int64_t{1} << 26;
// Largest side of a raster; Qt's images address rows with 32-bit integers.
inline constexpr int64_t kMaxRasterSide = int64_t{1} << 16;

inline bool rasterFits(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxRasterSide && height <= kMaxRasterSide &&
           width * height <= kMaxRasterPixels;
}

}  // namespace quarvo::paint
