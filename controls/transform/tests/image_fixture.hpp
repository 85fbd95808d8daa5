// Small images for the operation tests: built from a fill function or a uniform colour,
// addressed by stored column and row (row 0 is the bottom row of the picture).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "transform_image.hpp"

namespace fixture {

using Pixel = std::array<uint8_t, 4>;

// Every pixel gets the same four bytes, all zero by default; the buffer is sized by byteCount, so
// width and height are set before it.
inline transform::TransformImage makeImage(int32_t w, int32_t h, Pixel fill = {0, 0, 0, 0}) {
    transform::TransformImage image;
    image.width = w;
    image.height = h;
    image.pixels = transform::allocateBuffer(image.byteCount());
    for (size_t i = 0; i < image.pixelCount(); ++i) {
        std::memcpy(image.pixels.get() + 4 * i, fill.data(), 4);
    }
    return image;
}

template <typename Fill>
transform::TransformImage makeImageWith(int32_t w, int32_t h, Fill fill) {
    // Starts from a zero image and overwrites each pixel with fill(column, stored row), stored row
    // 0 being the bottom of the picture.
    transform::TransformImage image = makeImage(w, h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const Pixel p = fill(x, y);
            std::memcpy(image.pixels.get() + 4 * (static_cast<size_t>(y) * w + x), p.data(), 4);
        }
    }
    return image;
}

// Pointer to the first of the pixel's four bytes, for writing in place.
inline uint8_t* at(transform::TransformImage& image, int32_t x, int32_t y) {
    return image.pixels.get() + 4 * (static_cast<size_t>(y) * image.width + x);
}

inline Pixel pixel(const transform::TransformImage& image, int32_t x, int32_t y) {
    Pixel p;
    std::memcpy(p.data(), image.pixels.get() + 4 * (static_cast<size_t>(y) * image.width + x), 4);
    return p;
}

inline std::vector<uint8_t> bytes(const transform::TransformImage& image) {
    return {image.pixels.get(), image.pixels.get() + image.byteCount()};
}

inline void setMask(transform::TransformImage& image, const std::vector<uint8_t>& mask) {
    // A new buffer is allocated on each call; the vector must hold at least pixelCount bytes.
    image.mask = transform::allocateBuffer(image.pixelCount());
    std::memcpy(image.mask.get(), mask.data(), image.pixelCount());
}

// A deterministic pseudo-random image (a small xorshift), fourth byte included.
inline transform::TransformImage noiseImage(int32_t w, int32_t h, uint32_t seed) {
    transform::TransformImage image = makeImage(w, h);
    // Or-ing in 1 keeps the state non-zero, since a zero xorshift state would stay zero for ever.
    uint32_t s = seed | 1u;
    for (size_t i = 0; i < image.byteCount(); ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Each byte is the top byte of the next state.
        image.pixels[i] = static_cast<uint8_t>(s >> 24);
    }
    return image;
}

}  // namespace fixture
