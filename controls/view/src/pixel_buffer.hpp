// A view of a plain pixel buffer (3 or 4 bytes per pixel, blue first) addressed by column
// and line, line 0 being the top of the picture whatever the buffer's row order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "comlite/comlite.h"

namespace quarvo::view {

struct PixelBuffer {
    uint8_t* data = nullptr;
    ptrdiff_t stride = 0;  // bytes from one buffer row to the next
    int width = 0;
    int height = 0;
    int bytesPerPixel = 4;
    bool bottomUp = true;  // buffer row 0 is the bottom line

    bool contains(int x, int line) const {
        return x >= 0 && x < width && line >= 0 && line < height;
    }
    // The pixel at column x of buffer row `row` (row 0 first in memory).
    uint8_t* atRow(int x, int row) const {
        return data + stride * row + static_cast<ptrdiff_t>(x) * bytesPerPixel;
    }
    uint8_t* at(int x, int line) const { return atRow(x, bottomUp ? height - line - 1 : line); }
};

// Writes bytes B, G, R of a COLORREF (0x00BBGGRR) into a pixel.
inline void putColor(uint8_t* pixel, COLORREF color) {
    pixel[0] = static_cast<uint8_t>((color >> 16) & 0xFF);
    pixel[1] = static_cast<uint8_t>((color >> 8) & 0xFF);
    pixel[2] = static_cast<uint8_t>(color & 0xFF);
}

}  // namespace quarvo::view
