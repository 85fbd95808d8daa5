// Blurs and noise: box-approximated Gaussian blur, motion, radial (spin) and zoom blurs,
// additive noise and diffusion. They compute bytes 0 to 2 of the selected pixels and keep
// byte 3; the image size never changes.
#pragma once

#include <cstdint>

#include "transform_image.hpp"

namespace transform {

// Two rounds of a vertical then horizontal box average of radius `amount` (1..255, else no
// change) over the whole image; afterwards, when the pixel backup is held, pixels of mask
// weight 0 get their colour back from it.
void gaussianBlur(TransformImage& image, int32_t amount);

// Average of `amount` (1..255) samples trailing from each pixel in the direction `angle`
// (degrees, 90 toward the top of the picture).
void motionBlur(TransformImage& image, double angle, int32_t amount);

// Average over copies of the pixel rotated about the image centre, spanning
// amount x 0.002 x 3.14 radians; amount 0..100 with amount x 0.002 >= 0.0001.
void radialBlur(TransformImage& image, double amount);

// Average along the line from the centre through the pixel, over a length of
// amount x 0.002 times the pixel's distance on either side; same range as radialBlur.
void zoomBlur(TransformImage& image, double amount);

// Adds Gaussian noise of standard deviation about `level` to red, green and blue: one value
// for all three when monochromatic is -1, else one each. Reseeds the generator from the tick.
void addNoise(TransformImage& image, int32_t level, int16_t monochromatic);

// Mixes each selected pixel with a random one at most `distance` (>= 1) away in x and y;
// `penetration` (0..100) is the share each takes of the other. Reseeds the generator.
void diffuse(TransformImage& image, int32_t distance, double penetration);

// Approximately normal value with mean 0 and standard deviation 1 (about -3.46..3.46),
// from four draws of the generator.
double gaussianRandom();

// A value in -n..n from two draws of the generator: magnitude, then sign.
int64_t randomOffset(int32_t n);

}  // namespace transform
