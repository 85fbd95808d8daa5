// Artistic effects: emboss, relief and texture shading, mosaic, colour dilation and erosion,
// contour tracing and halftones, with the one-channel helpers that build height maps and
// textures. They compute bytes 0 to 2 and keep byte 3; the image size never changes.
#pragma once

#include <cstdint>

#include "quarvo/ImageTransformLib.hpp"
#include "transform_image.hpp"

namespace transform {

using quarvo::transform::Texture;
using enum quarvo::transform::Texture;

// Grey relief from the difference of the pixels `height` / 2 before and after each pixel in
// the direction `angle` (degrees), scaled by `amount` around 127.
void emboss(TransformImage& image, double angle, int32_t height, double amount);

// Shades the image by the slope of its own intensity (stretched, then blurred by
// smoothness x 0.16) in the direction `angle`; |amount| >= 0.0001, smoothness 0..100.
void relief(TransformImage& image, double angle, double amount, double smoothness);

// Shades the image by the slope of a random texture, drawn from the generator without
// reseeding; |amount| >= 0.0001. A type outside the members changes nothing.
void texturize(TransformImage& image, double angle, double amount, Texture type);

// Blocks of size x size (1..255) from the bottom-left take the colour of their first pixel
// (simple == -1) or their mean colour.
void mosaic(TransformImage& image, int32_t size, int16_t simple);

// Per channel: a channel next to a neighbour within value +- threshold becomes value. Four
// edge neighbours, or eight when square is -1.
void dilation(TransformImage& image, uint8_t value, uint8_t threshold, int16_t square);

// Per channel: a channel within value +- threshold becomes the mean of its neighbours
// outside that band, if any.
void erosion(TransformImage& image, uint8_t value, uint8_t threshold, int16_t square);

// Bands of width threshold around level turn bright, all else black; per channel, or on the
// intensity when grayscale is -1.
void traceContours(TransformImage& image, uint8_t level, uint8_t threshold, int16_t grayscale);

// Intensity, Gaussian blur of `size` (0..256) and contrast, then a sine dot pattern of cell
// size x 4 + 2 whose depth is contrast x 55 added to every pixel.
void halftones(TransformImage& image, int32_t size, double contrast);

// ---- one-channel helpers ----------------------------------------------------------------------

// Two rounds of vertical then horizontal box averages of radius r (1..255, else nothing).
void blurChannel(uint8_t* buffer, int32_t width, int32_t height, int32_t radius);

// Stretches the levels so that about 5 % of the bytes fall below and above the range.
void stretchChannel(uint8_t* buffer, int32_t width, int32_t height);

// Intensity of each pixel, stretched, then blurred by `radius`. Null for no pixels, a size
// below 2 x 2 or when memory is short.
Buffer reliefHeightMap(const uint8_t* pixels, int32_t width, int32_t height, int32_t radius);

// Thresholds a blurred channel into blobs and grows rings around them for `steps` steps.
void growWaves(uint8_t* buffer, int32_t width, int32_t height, uint8_t threshold, int32_t steps);

// Random bytes from the generator, shaped by `type` (raw noise for other values). Null for a
// size below 2 x 2 or when memory is short.
Buffer makeTexture(int32_t width, int32_t height, Texture type);

// 0..255 by the distance of v from level within threshold; 255 only at level when threshold
// is 0.
uint8_t contourValue(int32_t v, int32_t level, int32_t threshold);

}  // namespace transform
