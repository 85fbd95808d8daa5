// Reading an image: pixel measures, colour tests and 256-bin histograms.
#pragma once

#include <array>
#include <cstdint>

#include "utility_image.hpp"

namespace quarvo::utility {

enum class Measure { Red, Green, Blue, Lightness, Intensity, Brightness };

// (max + min) / 2 of red, green and blue, by a right shift.
int32_t lightnessOf(uint8_t red, uint8_t green, uint8_t blue);
// B * 0.11 + G * 0.59 + R * 0.30 summed in that order in double precision, truncated.
int32_t intensityOf(uint8_t red, uint8_t green, uint8_t blue);
// max of red, green and blue.
int32_t brightnessOf(uint8_t red, uint8_t green, uint8_t blue);

// The measure of one pixel (bytes blue, green, red, fourth); always 0 to 255.
int32_t measureOf(const uint8_t* pixel, Measure measure);

// Byte 0 * 65536 + byte 1 * 256 + byte 2: an OLE_COLOR whose red is byte 2.
uint32_t colorOf(const uint8_t* pixel);

// Colour tests over bytes 0 to 2 of every pixel; the fourth byte is never looked at.
bool hasColoredPixel(const ImageBuffer& image);
bool isBlackWhite(const ImageBuffer& image);

// Counts of each measure value over all pixels; an image holds fewer than 2^31 pixels.
std::array<int32_t, 256> buildHistogram(const ImageBuffer& image, Measure measure);

}  // namespace quarvo::utility
