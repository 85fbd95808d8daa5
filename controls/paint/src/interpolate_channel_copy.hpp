// The one-channel bilinear blend of four neighbouring pixels.
// TODO(integrator): use the shared InterpolateChannel
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarvo::paint {

// Channel n of the pixels at byte offsets o00, o10, o11 and o01 of `data`, weighed by the
// fractions fx (towards o10) and fy (towards o01); rounded to nearest and clamped to a byte.
// The sum is taken in this order in double precision so that every build gives the same bytes.
inline uint8_t InterpolateChannel(double fx, double fy, const uint8_t* data, size_t o00, size_t o10,
                                  size_t o11, size_t o01, size_t n) {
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
    if (value >= 255.0) {
        return 255;
    }
    return static_cast<uint8_t>(value);
}

}  // namespace quarvo::paint
