// The pixels of a 1-pixel line as the platform's line drawing sets them: one pixel per step
// along the major axis, the minor axis rounded, the end point left out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace quarvo::paint {

__extension__ using WideInt = __int128;

// Calls visit(x, y, phase) for every pixel of the line from (x1, y1) towards (x2, y2) that
// lies inside [0, width) x [0, height); phase is the pixel's position along the pen's style
// pattern, counted from `phase` at (x1, y1). Returns the phase after the line's last pixel,
// so that a figure's next segment continues the pattern. Loops only over visible steps.
template <class Visit>
uint64_t stepLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t width, int64_t height,
                  uint64_t phase, Visit&& visit) {
    const int64_t dx = x2 - x1;
    const int64_t dy = y2 - y1;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t steps = xMajor ? std::llabs(dx) : std::llabs(dy);
    if (steps == 0) {
        return phase;
    }
    const int64_t majorStart = xMajor ? x1 : y1;
    const int64_t minorStart = xMajor ? y1 : x1;
    const int64_t majorSign = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const int64_t minorDelta = xMajor ? dy : dx;
    const int64_t majorLimit = xMajor ? width : height;
    const int64_t minorLimit = xMajor ? height : width;

    // Steps whose major coordinate lies in [0, majorLimit).
    int64_t first = 0;
    int64_t last = steps;  // exclusive
    if (majorSign > 0) {
        first = std::max<int64_t>(first, -majorStart);
        last = std::min<int64_t>(last, majorLimit - majorStart);
    } else {
        first = std::max<int64_t>(first, majorStart - majorLimit + 1);
        last = std::min<int64_t>(last, majorStart + 1);
    }
    for (int64_t i = first; i < last; ++i) {
        // Minor offset rounded half away from the start: floor((2 i |d| + n) / 2n).
        const WideInt scaled = WideInt{2} * i * std::llabs(minorDelta) + steps;
        const auto offset = static_cast<int64_t>(scaled / (WideInt{2} * steps));
        const int64_t minor = minorStart + (minorDelta < 0 ? -offset : offset);
        if (minor < 0 || minor >= minorLimit) {
            continue;
        }
        const int64_t major = majorStart + majorSign * i;
        const uint64_t at = phase + static_cast<uint64_t>(i);
        if (xMajor) {
            visit(major, minor, at);
        } else {
            visit(minor, major, at);
        }
    }
    return phase + static_cast<uint64_t>(steps);
}

}  // namespace quarvo::paint
