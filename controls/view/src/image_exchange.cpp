/*
 * Works out the display size for a width-to-height aspect and copies an image into that size,
 * taking one source row and column for each target pixel. resampleToAspect divides by each target
 * side minus one, so it relies on aspectSize never giving a side below 2.
 */
#include "image_exchange.hpp"

#include <algorithm>
#include <cmath>

namespace quarvo::view {

// f is the width that keeps the source height at this aspect, and g shrinks both sides when f is
// wider than the source. Example: 400 × 300 at aspect 2 gives f = 600 and g = 2/3, so 400 × 200.
// std::clamp needs the source to be at least 2 wide and 2 high.
Size2 aspectSize(int sourceWidth, int sourceHeight, double aspect) {
    const double f = sourceHeight * aspect;
    const double g = std::min(sourceWidth / f, 1.0);
    // An aspect so large that f overflows wants the full width: f × g is then not a number.
    const double wanted = std::isnan(f * g) ? sourceWidth : f * g;
    const double width = std::clamp(wanted, 2.0, static_cast<double>(sourceWidth));
    const double height = std::clamp(sourceHeight * g, 2.0, static_cast<double>(sourceHeight));
    return {static_cast<int>(width), static_cast<int>(height)};
}

void resampleToAspect(const uint8_t* source, int sourceWidth, int sourceHeight, Size2 target,
                      std::vector<uint8_t>& out) {
    // The zero fill is what leaves the fourth byte of each pixel at 0.
    out.assign(static_cast<size_t>(target.width) * static_cast<size_t>(target.height) * 4, 0);
    const int64_t rowSteps = target.height - 1;
    const int64_t columnSteps = target.width - 1;
    for (int64_t i = 0; i < target.height; ++i) {
        // Truncating division maps the first and last target rows onto the first and last source
        // rows. With 200 rows taken from 300, row 100 reads source row 29900 / 199 = 150.
        const int64_t sr = i * (sourceHeight - 1) / rowSteps;
        const uint8_t* sourceRow = source + static_cast<size_t>(sr * sourceWidth * 4);
        uint8_t* outRow = out.data() + static_cast<size_t>(i * target.width * 4);
        for (int64_t k = 0; k < target.width; ++k) {
            const int64_t sc = k * (sourceWidth - 1) / columnSteps;
            const uint8_t* pixel = sourceRow + sc * 4;
            uint8_t* o = outRow + k * 4;
            o[0] = pixel[0];
            o[1] = pixel[1];
            o[2] = pixel[2];
        }
    }
}

}  // namespace quarvo::view
