// Image drawing over plain buffers: fitting a rectangle to an image's ratio, transparency
// bytes, mirroring and the three ways of bringing an image to its destination size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarvo::paint {

// An image of 4-byte pixels (blue, green, red, fourth byte), rows bottom-up.
struct SourceImage {
    const uint8_t* data = nullptr;
    int64_t width = 0;
    int64_t height = 0;
};

// A rectangle as a caller gives it: its sides may come in either order.
struct CallerRect {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
};

// Pixels to put at (x, y) of the layout: 4 bytes per pixel, rows top-down.
struct PixelLayer {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;
    std::vector<uint8_t> bytes;
};

enum class Sampling { Fast, Nearest, Bilinear };

// Narrows the rectangle to the image's width-to-height ratio, centred, keeping the order of
// its sides (which mirrors the image). Integer arithmetic truncating toward zero.
CallerRect shrinkToImageRatio(const CallerRect& rect, int64_t imageWidth, int64_t imageHeight);

// Rewrites the fourth byte of every pixel for a transparency type: colour key (0 where the
// blue, green and red bytes equal the key's, 255 elsewhere), one alpha for all, or as it is.
void applyTransparency(uint8_t* data, size_t pixelCount, int32_t transparencyType, int32_t alpha,
                       uint32_t colorKey);

// The image with its columns and/or rows reversed.
std::vector<uint8_t> mirrorImageCopy(const SourceImage& image, bool mirrorColumns, bool mirrorRows);

// The image brought to the destination of `rect` (sides in any order: a reversed pair
// mirrors), keeping only the part that falls inside a layout of layoutWidth x layoutHeight.
// Fast scales by nearest pixel centres as a system blit does; Nearest and Bilinear resample
// over (W - 1) / (dw - 1) steps and draw nothing when a side of the destination is below 2.
// An empty layer means nothing to draw.
PixelLayer sampleIntoLayout(const SourceImage& image, const CallerRect& rect, Sampling sampling,
                            int64_t layoutWidth, int64_t layoutHeight);

}  // namespace quarvo::paint
