/*
 * Reduces a 4-byte pixel to one value through measureOf, which the histogram and the per-pixel
 * getters share. It also scans whole images for colour tests that stop at the first pixel that
 * decides the answer.
 */
#include "measures.hpp"

#include <algorithm>

namespace quarvo::utility {

int32_t lightnessOf(uint8_t red, uint8_t green, uint8_t blue) {
    // Example: red 200, green 51, blue 10 gives (200 + 10) >> 1 = 105.
    return (std::max({red, green, blue}) + std::min({red, green, blue})) >> 1;
}

int32_t intensityOf(uint8_t red, uint8_t green, uint8_t blue) {
    double sum = blue * 0.11;
    sum += green * 0.59;
    sum += red * 0.30;
    // Example: red 10, green 20, blue 30 sums to 3.3 + 11.8 + 3.0 = 18.1 and returns 18.
    return static_cast<int32_t>(sum);
}

int32_t brightnessOf(uint8_t red, uint8_t green, uint8_t blue) {
    return std::max({red, green, blue});
}

int32_t measureOf(const uint8_t* pixel, Measure measure) {
    const uint8_t blue = pixel[0];
    const uint8_t green = pixel[1];
    const uint8_t red = pixel[2];
    switch (measure) {
        case Measure::Red:
            return red;
        case Measure::Green:
            return green;
        case Measure::Blue:
            return blue;
        case Measure::Lightness:
            return lightnessOf(red, green, blue);
        case Measure::Intensity:
            return intensityOf(red, green, blue);
        case Measure::Brightness:
            return brightnessOf(red, green, blue);
    }
    // Reached only by a Measure value outside the listed ones.
    return 0;
}

uint32_t colorOf(const uint8_t* pixel) {
    // Example: bytes 1, 2, 3 give 65536 + 512 + 3 = 66051.
    return uint32_t{pixel[0]} * 65536 + uint32_t{pixel[1]} * 256 + pixel[2];
}

bool hasColoredPixel(const ImageBuffer& image) {
    const uint8_t* pixel = image.pixels;
    for (int64_t k = 0; k < image.pixelCount(); ++k, pixel += 4) {
        if (pixel[0] != pixel[1] || pixel[1] != pixel[2]) {
            return true;
        }
    }
    return false;
}

bool isBlackWhite(const ImageBuffer& image) {
    const uint8_t* pixel = image.pixels;
    for (int64_t k = 0; k < image.pixelCount(); ++k, pixel += 4) {
        const bool black = pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0;
        const bool white = pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
        if (!black && !white) {
            return false;
        }
    }
    return true;
}

std::array<int32_t, 256> buildHistogram(const ImageBuffer& image, Measure measure) {
    std::array<int32_t, 256> counts{};
    const uint8_t* pixel = image.pixels;
    for (int64_t k = 0; k < image.pixelCount(); ++k, pixel += 4) {
        // The mask keeps the index inside the 256 bins.
        ++counts[static_cast<size_t>(measureOf(pixel, measure) & 0xFF)];
    }
    return counts;
}

}  // namespace quarvo::utility
