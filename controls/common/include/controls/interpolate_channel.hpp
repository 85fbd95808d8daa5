// One byte channel blended bilinearly from the four pixels of a cell and rounded to nearest.
// Shared by the transform control's resize and the paint control's image drawing; it
// depends on nothing but <cstdint>.
#pragma once

#include <cstdint>

namespace controls {

// fx and fy are the fractions (0..1) along the cell's columns and rows; o00, o10, o11 and
// o01 are the byte offsets in `data` of the pixels at the cell's corners (column, row)
// = (0, 0), (1, 0), (1, 1) and (0, 1), and n the channel byte within the pixel. The blend is
// evaluated in double precision in a fixed order so that every platform gives the same byte;
// a value that is not a number gives 0.
inline std::uint8_t InterpolateChannel(double fx, double fy, const std::uint8_t* data,
                                       std::int64_t o00, std::int64_t o10, std::int64_t o11,
                                       std::int64_t o01, int n) {
    const double p00 = data[o00 + n];
    const double p10 = data[o10 + n];
    const double p11 = data[o11 + n];
    const double p01 = data[o01 + n];
    const double value =
        ((p10 * (1.0 - fy) * fx + p01 * (1.0 - fx) * fy) + p00 * (1.0 - fy) * (1.0 - fx)) +
        p11 * fx * fy + 0.5;
    if (!(value >= 0.0)) {
        return 0;
    }
    if (value > 255.0) {
        return 255;
    }
    return static_cast<std::uint8_t>(value);
}

}  // namespace controls
