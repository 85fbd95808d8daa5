// Geometry and resampling: operations that move pixels. They change every pixel regardless
// of the mask; coordinates are buffer coordinates (row 0 the bottom row of the picture).
// Each runs the preamble first and does nothing without a usable image, on an argument
// outside its range (including non-finite doubles and unknown resampling methods), or when
// memory runs out. Colours are 0x00BBGGRR: blue is bits 16 to 23, red bits 0 to 7.
#pragma once

#include <cstdint>

#include "controls/interpolate_channel.hpp"
#include "quarvo/ImageTransformLib.hpp"
#include "transform_image.hpp"

namespace transform {

using quarvo::transform::ResampleMethod;
using enum quarvo::transform::ResampleMethod;

// Removes borders of nearly uniform colour (tolerance 8 per channel); the mask is cropped
// along; channel 3 of the result is 0.
void autocrop(TransformImage& image);
// Upside down when `vertically` is -1, else left to right; channel 3 stays in place.
void flip(TransformImage& image, int16_t vertically);
// Quarter turns: 1 clockwise, -1 counter-clockwise, 2 or -2 half a turn. Drops the mask;
// channel 3 of the result is 0.
void rotate90(TransformImage& image, int32_t angle90);
// Turns the picture by `angle` degrees (clockwise) about its centre, shrunk to fit.
void rotate(TransformImage& image, double angle, uint32_t backColor = 0);
// Resamples to newWidth x newHeight (each at least 2); drops the mask.
void resize(TransformImage& image, int32_t newWidth, int32_t newHeight, ResampleMethod method,
            uint32_t backColor = 0);
// Moves the picture right by offsetX and up by offsetY, filling with backColor.
void shift(TransformImage& image, int32_t offsetX, int32_t offsetY, uint32_t backColor = 0);
// Squeezes the picture into a trapezium (perspective) or parallelogram (skew);
// |angle| in 0.0001 ... 90 degrees.
void perspective(TransformImage& image, int16_t vertical, double angle);
void skew(TransformImage& image, int16_t vertical, double angle);
// Twists the picture about its centre, more with the distance from it.
void twirl(TransformImage& image, double angle);
// Fills the picture with times x times smaller copies of itself (2 ... 32).
void reproduce(TransformImage& image, int32_t times);

// Samplers shared by the operations above.

// Polar coordinates of (x, y) about (cx, cy): radius and angle (0 at radius 0).
struct Polar {
    double radius = 0;
    double angle = 0;
};
Polar toPolar(double x, double y, double cx, double cy);

// Coefficients c[i][j] of the bicubic patch sum c[i][j] t^i u^j on the unit cell, from the
// values, derivatives along t and u and cross derivatives at the corners (0, 0), (1, 0),
// (1, 1) and (0, 1), in that order.
void bicubicCoefficients(const double value[4], const double dt[4], const double du[4],
                         const double dtu[4], double c[4][4]);

// One byte channel sampled bicubically at (x, y), x a column and y a buffer row; `fallback`
// outside the image and 0 for a position that is not a number.
uint8_t bicubicSample(double x, double y, const uint8_t* data, int32_t width, int32_t height,
                      int channel, int stride, uint8_t fallback);

// The resampling of `resize` from a width x height source into a newWidth x newHeight target,
// without any shortcut; every target byte is written. False (target untouched) for an
// unknown method or when memory runs out.
bool resample(const uint8_t* source, int32_t width, int32_t height, uint8_t* target,
              int32_t newWidth, int32_t newHeight, ResampleMethod method, uint32_t backColor);

}  // namespace transform
