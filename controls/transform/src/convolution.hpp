// Neighbourhood filters: the 3 x 3 convolution with its kernel tables, the level-driven blur
// and sharpen kernels, the rank filters, the adaptive positional filter and deinterlacing.
// Every filter reads the image as it was when it was called, replaces only pixels of
// non-zero mask weight, computes bytes 0 to 2 of a pixel and keeps byte 3, except
// filterDeinterlace, which moves all four bytes.
#pragma once

#include <cstdint>

#include "quarvo/ImageTransformLib.hpp"
#include "transform_image.hpp"

namespace transform {

// Outcome of the filters that run the 3 x 3 convolution. Failed means that the working
// copy could not be allocated and the image is unchanged; the control answers it with
// E_FAIL. Every other case, doing nothing included, is Ok.
enum class FilterStatus { Ok = 0, Failed = 1 };

using quarvo::transform::HighPassFilter;
using enum quarvo::transform::HighPassFilter;
using quarvo::transform::LowPassFilter;
using enum quarvo::transform::LowPassFilter;
using quarvo::transform::LaplasFilter;
using enum quarvo::transform::LaplasFilter;
using quarvo::transform::DifferenceFilter;
using enum quarvo::transform::DifferenceFilter;
using quarvo::transform::SobelFilter;
using enum quarvo::transform::SobelFilter;
using quarvo::transform::PrewittFilter;
using enum quarvo::transform::PrewittFilter;
using quarvo::transform::RobertsFilter;
using enum quarvo::transform::RobertsFilter;
using quarvo::transform::IsotropicFilter;
using enum quarvo::transform::IsotropicFilter;
using quarvo::transform::LineDetectionFilter;
using enum quarvo::transform::LineDetectionFilter;
using quarvo::transform::MedianFilter;
using enum quarvo::transform::MedianFilter;
using quarvo::transform::PositionalFilter;
using enum quarvo::transform::PositionalFilter;

// Nine coefficients row by row, then divisor and bias. Coefficient 3r + s weighs the pixel
// at column x + s - 1 of stored row y + r - 1 (row 0 is the bottom row of the picture).
struct ConvolutionKernel {
    float c[9];
    float divisor;
    float bias;
};

enum class ConvolveResult { Done = 0, OutOfMemory = 1, NoImage = 2, NoKernel = 4 };

// Filters a 4-byte-per-pixel buffer in place with a 3 x 3 kernel, edge pixels repeated:
// per channel the single-precision sum of coefficient times byte, in coefficient order,
// times 1 / divisor plus bias, clamped into 0..255 and truncated. Pixels whose mask byte is
// 0 keep their value; a null mask selects every pixel.
ConvolveResult convolve3x3(uint8_t* pixels, const uint8_t* mask, int32_t width, int32_t height,
                           const ConvolutionKernel* kernel);

// Keeps the convolution to vectors of at most `bits` bits (512, the default, 256 or 128),
// as far as the processor has them; the bytes are the same either way. For tests of every
// path on one machine.
void limitConvolutionVectors(int bits);

// The kernel filters. An enumeration value outside its members changes nothing.
FilterStatus filterHighPass(TransformImage& image, HighPassFilter filter);
FilterStatus filterLowPass(TransformImage& image, LowPassFilter filter);
FilterStatus filterLaplas(TransformImage& image, LaplasFilter filter);
FilterStatus filterDifference(TransformImage& image, DifferenceFilter filter);
FilterStatus filterSobel(TransformImage& image, SobelFilter filter);
FilterStatus filterPrewitt(TransformImage& image, PrewittFilter filter);
FilterStatus filterRoberts(TransformImage& image, RobertsFilter filter);
FilterStatus filterIsotropic(TransformImage& image, IsotropicFilter filter);
FilterStatus filterLineDetection(TransformImage& image, LineDetectionFilter filter);

// Level 0..100 (else, or not finite, no change): 0 is a light blur (centre weight 21 of 29),
// 100 the plain 3 x 3 box.
FilterStatus filterBlur(TransformImage& image, double level);
// Level 0..100 (else, or not finite, no change): 0 is a light sharpening (centre 32 of 24),
// 100 the HighPassHigh kernel.
FilterStatus filterSharpen(TransformImage& image, double level);

// Per-channel minimum or maximum over the square window of radius `size` (2..256, else no
// change); window pixels outside the image are left out.
void filterMinimal(TransformImage& image, int32_t size);
void filterMaximal(TransformImage& image, int32_t size);

// Copies the colour of median intensity among the window's pixels; among candidates of
// equal intensity the one earlier in window order ranks lower.
void filterMedian(TransformImage& image, MedianFilter filter);

// Chooses per pixel between two small filters by the largest channel difference in the
// 3 x 3 window: `less` where it is below Level percent of full range, else `greater`.
void filterPositional(TransformImage& image, double level, PositionalFilter less,
                      PositionalFilter greater);

// Replaces the even stored rows (even == -1) or the odd ones (any other value) from their
// neighbours, all four bytes; interpolate != 0 averages the rows above and below.
void filterDeinterlace(TransformImage& image, int16_t even, int16_t interpolate);

}  // namespace transform
