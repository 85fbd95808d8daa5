// Taking images and masks from the caller's byte arrays: shape checks and the aspect
// resampling that gives the display image.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "comlite/comlite.h"

namespace quarvo::view {

// Largest image the view takes, in pixels (a 16384 × 16384 picture).
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 28;

// The display size for a source of w × h pixels and a width-to-height aspect (used when
// at least 0.001): the picture keeps its height scale, takes the ratio and never grows
// beyond the source. Both sides are at least 2, so the resampling steps stay defined.
struct Size2 {
    int width = 0;
    int height = 0;
};
Size2 aspectSize(int sourceWidth, int sourceHeight, double aspect);

// Resamples bytes 0 to 2 of every pixel of a w × h image (rows as stored) into an image of
// the target size by nearest source rows and columns; the fourth byte becomes 0.
void resampleToAspect(const uint8_t* source, int sourceWidth, int sourceHeight, Size2 target,
                      std::vector<uint8_t>& out);

// Whether the aspect is one that SetImage applies.
inline bool usesAspect(double aspect) {
    return aspect >= 0.001;
}

}  // namespace quarvo::view
