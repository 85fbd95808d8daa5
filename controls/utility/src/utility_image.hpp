// The image a utility member works on: the caller's ImageArray, validated and seen as a plain
// pixel buffer for the duration of one call. Pixels are 4 bytes (blue, green, red, fourth
// byte); pixel (x, y) lies at byte 4 * (x + width * y).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "comlite-server/byte_array.hpp"
#include "comlite/comlite.h"

namespace quarvo::utility {

// CreateImage and CreateImageEx accept widths and heights in 1 to this value.
inline constexpr int64_t kMaxCreateSide = 31999;

struct ImageBuffer {
    uint8_t* pixels = nullptr;
    int64_t width = 0;
    int64_t height = 0;

    int64_t pixelCount() const { return width * height; }
    size_t byteCount() const { return static_cast<size_t>(pixelCount()) * 4; }
    uint8_t* pixel(int64_t x, int64_t y) const {
        return pixels + static_cast<size_t>(4 * (x + width * y));
    }
    bool contains(int64_t x, int64_t y) const {
        return x >= 0 && x < width && y >= 0 && y < height;
    }
};

// The caller's array as an image: three dimensions, byte elements of size 1, four channels,
// at least 2 x 2 pixels and data present. Anything else (including a null array) is no image.
std::optional<ImageBuffer> attachImage(SAFEARRAY* array);

// Same, through the address of the caller's array variable (null address: no image).
std::optional<ImageBuffer> attachImage(SAFEARRAY* const* slot);

// A new ImageArray of extents (4, width, height) with lower bounds 0, zero-filled; null when
// the sizes are out of range or memory is short.
SAFEARRAY* createImageArray(int64_t width, int64_t height);

// The image view of an array made by createImageArray (which may be narrower than 2 x 2).
ImageBuffer bufferOf(SAFEARRAY* created);

// Element size times the product of every extent, saturating at UINT64_MAX; 0 for null.
uint64_t arrayByteSize(const SAFEARRAY* array);

using comserver::storeOutArray;

using comserver::toVariantBool;

}  // namespace quarvo::utility
