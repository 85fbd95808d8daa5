// Colour and tone adjustments: point operations that compute each selected pixel's
// channels 0 to 2 (blue, green, red) from that pixel alone or from whole-image statistics.
// Every non-zero mask weight counts as fully selected; channel 3 is never touched. Each
// operation runs the preamble first and does nothing without a usable image; a non-finite
// argument changes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "transform_image.hpp"

namespace transform {

// Table operations: one 256-entry table per call.
void brightness(TransformImage& image, int32_t level);
void red(TransformImage& image, int32_t level);
void green(TransformImage& image, int32_t level);
void blue(TransformImage& image, int32_t level);
void contrast(TransformImage& image, double level);
void gamma(TransformImage& image, double level);
void equalize(TransformImage& image, double level);
void invert(TransformImage& image);
void colorize(TransformImage& image, uint8_t red, uint8_t green, uint8_t blue);
void threshold(TransformImage& image, uint8_t center);
void thresholdEx(TransformImage& image, uint8_t leftWhite, uint8_t rightWhite);
void posterize(TransformImage& image, int32_t levels);
void autocontrast(TransformImage& image);
void autolevels(TransformImage& image);

// Per-pixel operations.
void desaturate(TransformImage& image);
void intensity(TransformImage& image);

// Hue, lightness and saturation adjustments.
void hue(TransformImage& image, double hue);
void lightness(TransformImage& image, double lightness);
void saturation(TransformImage& image, double saturation);
void balanceHLS(TransformImage& image, double hue, double lightness, double saturation);

// The HLS change of one call: which parts change and by how much.
struct HlsChange {
    bool hue = false;
    bool lightness = false;
    bool saturation = false;
    double hueDelta = 0;
    double lightnessDelta = 0;
    double saturationFactor = 0;  // the argument; the factor is argument + 1
};

// What one brightness, red, green, blue or HLS call does to channels 0 to 2 of each selected
// pixel, taken from the call without running it, so that consecutive calls can run over the
// pixels in one pass that computes each distinct colour once.
struct ColourStep {
    enum class Kind { Tables, Hls };
    Kind kind = Kind::Tables;
    std::array<uint8_t, 256> blueTable{};
    std::array<uint8_t, 256> greenTable{};
    std::array<uint8_t, 256> redTable{};
    HlsChange hls;

    // The new channels 0 to 2 (bits 0 to 23) of a colour whose channels 0 to 2 are `bgr`.
    uint32_t apply(uint32_t bgr) const;
    // Whether the step leaves every colour as it is (identity tables).
    bool keepsEveryColour() const;
};

// The step of each call, after the call's own argument checks and preamble; nothing when
// the call would change nothing.
std::optional<ColourStep> brightnessStep(TransformImage& image, int32_t level);
std::optional<ColourStep> redStep(TransformImage& image, int32_t level);
std::optional<ColourStep> greenStep(TransformImage& image, int32_t level);
std::optional<ColourStep> blueStep(TransformImage& image, int32_t level);
std::optional<ColourStep> hueStep(TransformImage& image, double hue);
std::optional<ColourStep> lightnessStep(TransformImage& image, double lightness);
std::optional<ColourStep> saturationStep(TransformImage& image, double saturation);
std::optional<ColourStep> balanceHlsStep(TransformImage& image, double hue, double lightness,
                                         double saturation);

// Runs the steps in order over every selected pixel: the same bytes as the calls one after
// another, in one pass when there are several.
void applyColourSteps(TransformImage& image, std::span<const ColourStep> steps);

// The colour model conversions the HLS adjustments use, 32-bit floats: h in degrees 0 to
// 360, l and s and the channels 0 to 1.
struct Hls {
    float h = 0;
    float l = 0;
    float s = 0;
};
struct Rgb {
    float r = 0;
    float g = 0;
    float b = 0;
};
Hls rgbToHls(float r, float g, float b);
Rgb hlsToRgb(float h, float l, float s);

// The platform's MulDiv: a x b / c rounded to nearest, halves away from zero; -1 when c is
// 0 or the result does not fit 32 bits.
int32_t mulDiv(int64_t a, int64_t b, int64_t c);

}  // namespace transform
