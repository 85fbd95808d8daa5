// Building and changing the selection mask from inside the control: a band threshold and a
// magic wand (4-connected flood fill) over one channel of the image, inversion, and one-step
// dilation and erosion. None of them changes the pixels.
#pragma once

#include <cstdint>

#include "quarvo/ImageTransformLib.hpp"
#include "transform_image.hpp"

namespace transform {

using quarvo::transform::MaskSource;
using enum quarvo::transform::MaskSource;

// A new width x height channel: for intensity the truncation of 0.11 B + 0.59 G + 0.3 R
// (added in that order), else the chosen byte. Null when memory is short or `source` is
// not a member.
Buffer maskSourceChannel(const uint8_t* pixels, int32_t width, int32_t height, MaskSource source);

// Replaces the mask by 255 where leftWhite <= source value <= rightWhite, 0 elsewhere.
// Nothing changes when leftWhite > rightWhite or `source` is not a member.
void createMaskThreshold(TransformImage& image, uint8_t leftWhite, uint8_t rightWhite,
                         MaskSource source = MaskSourceIntensity);

// Replaces the mask by the 4-connected region of pixels whose source value lies within
// `threshold` of the seed's. pixelX counts from the left, pixelY from the top row; a seed
// outside the image removes the mask. Nothing changes when `source` is not a member.
void createMaskMagicWand(TransformImage& image, int32_t pixelX, int32_t pixelY, uint8_t threshold,
                         MaskSource source = MaskSourceIntensity);

// Every mask byte b becomes 255 - b; no mask, no change.
void invertMask(TransformImage& image);

// Unselected pixels (mask 0) next to a selected one become 255. Neighbours are the eight
// around the pixel when square is -1, else the four edge neighbours.
void dilateMask(TransformImage& image, int16_t square);

// Selected pixels next to an unselected one inside the image become 0; the image border
// does not count as unselected.
void erodeMask(TransformImage& image, int16_t square);

}  // namespace transform
