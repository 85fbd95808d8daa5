/*
 * Mirrors an image in place by swapping pairs of pixels from both ends toward the middle: rows for
 * the vertical flip, columns for the horizontal one.
 */
#include "flip.hpp"

#include <utility>

namespace quarvo::utility {

namespace {

void swapColour(uint8_t* a, uint8_t* b) {
    std::swap(a[0], b[0]);
    std::swap(a[1], b[1]);
    std::swap(a[2], b[2]);
}

}  // namespace

void flipVertical(const ImageBuffer& image) {
    // Example: height 5 swaps rows 0 and 4, then 1 and 3.
    for (int64_t i = 0; i < image.height / 2; ++i) {
        for (int64_t j = 0; j < image.width; ++j) {
            swapColour(image.pixel(j, i), image.pixel(j, image.height - 1 - i));
        }
    }
}

void flipHorizontal(const ImageBuffer& image) {
    for (int64_t i = 0; i < image.height; ++i) {
        for (int64_t j = 0; j < image.width / 2; ++j) {
            swapColour(image.pixel(j, i), image.pixel(image.width - 1 - j, i));
        }
    }
}

}  // namespace quarvo::utility
