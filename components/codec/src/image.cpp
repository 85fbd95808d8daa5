/*
 * Pixel-count checks and small helpers for the BGRA Image, whose rows are stored bottom-up.
 */
#include "codec/image.h"

namespace codec {

bool fitsPixelCap(int64_t width, int64_t height) {
    // Each side is bounded before the product is taken; a zero or negative side fails.
    return width > 0 && height > 0 && width <= kMaxPixels && height <= kMaxPixels &&
           width * height <= kMaxPixels;
}

bool Image::valid() const {
    return fitsPixelCap(width, height) &&
           bgra.size() == static_cast<size_t>(int64_t{width} * height * 4);
}

bool ImageView::valid() const {
    return bgra != nullptr && fitsPixelCap(width, height);
}

const uint8_t* Image::rowFromBottom(int32_t y) const {
    // Row y counted from the bottom is the y-th stored row, four bytes per pixel.
    return bgra.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
}

HeldPixels hold(Image image) {
    auto held = std::make_shared<const Image>(std::move(image));
    // The view points into the shared Image, which the held pointer keeps alive.
    return {ImageView(*held), held};
}

Image makeBlackImage(int32_t width, int32_t height) {
    Image image;
    if (!fitsPixelCap(width, height)) {
        return image;
    }
    image.width = width;
    image.height = height;
    image.bgra.assign(static_cast<size_t>(int64_t{width} * height * 4), 0);
    // Every fourth byte from index 3 is alpha and is set to 255, so the image is opaque black.
    for (size_t i = 3; i < image.bgra.size(); i += 4) {
        image.bgra[i] = 255;
    }
    return image;
}

}  // namespace codec
