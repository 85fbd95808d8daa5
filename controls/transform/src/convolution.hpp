// Neighbourhood filters: the 3 x 3 convolution with its kernel tables, the level-driven blur
// and sharpen kernels, the rank filters, the adaptive positional filter and deinterlacing.
// Every filter reads the image as it was when it was called, replaces only pixels of
// non-zero mask weight, computes bytes 0 to 2 of a pixel and keeps byte 3, except
// filterDeinterlace, which moves all four bytes.
#pragma once

#include <cstdint>

#include "transform_image.hpp"

namespace transform {

// Outcome of the filters that run the 3 x 3 convolution. Failed means that the working
// copy could not be allocated and the image is unchanged; the control answers it with
// E_FAIL. Every other case, doing nothing included, is Ok.
enum class FilterStatus { Ok = 0, Failed = 1 };

enum HighPassFilter : int32_t { HighPassMedium = 0, HighPassHigh = 1, HighPassLow = 2 };
enum LowPassFilter : int32_t { LowPassHigh = 0, LowPassMedium = 1, LowPassLow = 2 };
enum LaplasFilter : int32_t { LaplasHigh = 0, LaplasLow = 1 };
enum DifferenceFilter : int32_t {
    DifferenceNorth = 0,
    DifferenceNorthWest = 1,
    DifferenceWest = 2,
    DifferenceSouthWest = 3,
    DifferenceSouth = 4,
    DifferenceSouthEast = 5,
    DifferenceEast = 6,
    DifferenceNortheast = 7,
};
enum SobelFilter : int32_t { SobelVertical = 0, SobelHorizontal = 1 };
enum PrewittFilter : int32_t { PrewittVertical = 0, PrewittHorizontal = 1 };
enum RobertsFilter : int32_t { RobertsDiagonal1 = 0, RobertsDiagonal2 = 1 };
enum IsotropicFilter : int32_t { IsotropicVertical = 0, IsotropicHorizontal = 1 };
enum LineDetectionFilter : int32_t {
    LineDetectionVertical = 0,
    LineDetectionHorizontal = 1,
    LineDetectionDiagonal1 = 2,
    LineDetectionDiagonal2 = 3,
};
enum MedianFilter : int32_t {
    MedianFilterCross = 0,
    MedianFilterSquare = 1,
    MedianFilterSquare5 = 2,
};
enum PositionalFilter : int32_t {
    PositionalFilterNone = 0,
    PositionalFilterHighPassMedium = 1,
    PositionalFilterHighPassHigh = 2,
    PositionalFilterHighPassLow = 3,
    PositionalFilterLowPassHigh = 4,
    PositionalFilterLowPassMedium = 5,
    PositionalFilterLowPassLow = 6,
    PositionalFilterMedianLow = 7,
    PositionalFilterMedianHigh = 8,
};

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

// Lets the convolution use the processor's widest vectors (the default) or keeps it to the
// baseline ones; the bytes are the same either way. For tests of both paths.
void allowWideConvolutionRows(bool allowed);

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
