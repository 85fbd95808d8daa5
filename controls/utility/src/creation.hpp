// Making image pixels: filling with a colour, copying, and unpacking raw pixel buffers.
#pragma once

#include <cstdint>

#include "utility_image.hpp"

namespace quarvo::utility {

// Every pixel receives the four bytes of `color` as it lies in memory (byte 0 = bits 0-7).
void fillImage(const ImageBuffer& image, uint32_t color);

// Copies all pixels of `source` into `target` of the same size.
void copyPixels(const ImageBuffer& source, const ImageBuffer& target);

// Bytes per source pixel of a raw pixel format code; 0 for an unknown code.
int64_t bytesPerPixel(int32_t format);

// Unpacks width * height source pixels of `format`, one continuous run without row padding,
// into `target` (pixel k = x + width * y). `source` must hold bytesPerPixel * pixel count
// bytes; an unknown format changes nothing.
void unpackPixels(const uint8_t* source, int32_t format, const ImageBuffer& target);

}  // namespace quarvo::utility
