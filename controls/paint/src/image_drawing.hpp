// DrawImage: an image array brought into the picture with the layout, resize method, raster
// operation and transparency of the settings.
#pragma once

#include "comlite/comlite.h"
#include "image_sampling.hpp"
#include "paint_settings.hpp"
#include "picture.hpp"
#include "primitives.hpp"

namespace quarvo::paint {

// The pixels of an image array: three dimensions, byte elements, 4 channels and at least
// 2 x 2 pixels, with its data present; none otherwise. The pixels stay the caller's.
struct ImageArrayView {
    uint8_t* data = nullptr;
    int64_t width = 0;
    int64_t height = 0;
};
bool viewImageArray(SAFEARRAY* array, ImageArrayView& view);

// Draws the image into the rectangle. With a transparency type set, the fourth byte of the
// caller's pixels is rewritten first (colour key, one alpha, or kept), and the image is
// blended with straight alpha; otherwise it is copied.
void recordImage(Picture& picture, const PaintSettings& settings, const ImageArrayView& image,
                 const CallerRect& rect);

// Reads point pairs from a point array: two dimensions, 32-bit integer elements, an extent of
// exactly 2 in the first dimension; false for any other array.
bool readPointArray(SAFEARRAY* array, std::vector<Point64>& points);

}  // namespace quarvo::paint
