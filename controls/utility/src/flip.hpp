// Flipping an image in place. A swap exchanges bytes 0 to 2 of two pixels; the fourth byte of
// each pixel stays where it is. The middle row or column of an odd size stays in place.
#pragma once

#include "utility_image.hpp"

namespace quarvo::utility {

void flipVertical(const ImageBuffer& image);
void flipHorizontal(const ImageBuffer& image);

}  // namespace quarvo::utility
