/*
 * Brings a 4-byte-per-pixel image to a destination rectangle clipped to a layout. sampleIntoLayout
 * rejects an empty image, then sends Fast to stretchIntoLayout and sends Nearest and Bilinear to
 * resampleIntoLayout. Both accept sides in either order, clip with visibleWindow, allocate only
 * the visible part with emptyLayerAt and fill it top-down from the bottom-up source. The stretch
 * path mirrors by reading a reversed copy; the resampling path reverses its source coordinates
 * instead.
 */
#include "image_sampling.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "controls/interpolate_channel.hpp"
#include "paint_limits.hpp"

namespace quarvo::paint {

namespace {

// These are the transparency types applyTransparency acts on; any other value leaves the fourth
// bytes alone.
constexpr int32_t kTransparencyAlpha = 1;
constexpr int32_t kTransparencyColor = 2;

// The visible part of a destination of width x height at (x, y) in the layout.
struct Window {
    int64_t firstColumn = 0;
    int64_t lastColumn = 0;  // exclusive
    int64_t firstRow = 0;
    int64_t lastRow = 0;  // exclusive
    // A window is also empty when its size fails rasterFits, so an oversized visible part yields
    // no layer rather than a huge allocation.
    bool empty() const {
        return firstColumn >= lastColumn || firstRow >= lastRow ||
               !rasterFits(lastColumn - firstColumn, lastRow - firstRow);
    }
};

// Example: x = -3, width 10 and layoutWidth 5 give columns 3 to 8 (exclusive), the five that land
// on layout columns 0 to 4.
Window visibleWindow(int64_t x, int64_t y, int64_t width, int64_t height, int64_t layoutWidth,
                     int64_t layoutHeight) {
    Window w;
    w.firstColumn = std::max<int64_t>(0, -x);
    w.lastColumn = std::min<int64_t>(width, layoutWidth - x);
    w.firstRow = std::max<int64_t>(0, -y);
    w.lastRow = std::min<int64_t>(height, layoutHeight - y);
    return w;
}

// The byte count is bounded because callers only pass windows that passed the empty() check and so
// rasterFits; the pixels start zeroed.
PixelLayer emptyLayerAt(int64_t x, int64_t y, const Window& w) {
    PixelLayer layer;
    layer.x = x + w.firstColumn;
    layer.y = y + w.firstRow;
    layer.width = w.lastColumn - w.firstColumn;
    layer.height = w.lastRow - w.firstRow;
    layer.bytes.resize(static_cast<size_t>(layer.width * layer.height * 4));
    return layer;
}

const uint8_t* pixelAt(const SourceImage& image, int64_t column, int64_t row) {
    return image.data + static_cast<size_t>((row * image.width + column) * 4);
}

void copyPixel(uint8_t* target, const uint8_t* source) {
    std::copy(source, source + 4, target);
}

// Nearest pixel centre of a system stretch: source index of destination index i.
int64_t stretchIndex(int64_t i, int64_t sourceSize, int64_t destinationSize) {
    // Example: sourceSize 4 and destinationSize 2 give 1 for i = 0 and 3 for i = 1. For i below
    // destinationSize the result stays below sourceSize.
    return ((2 * i + 1) * sourceSize) / (2 * destinationSize);
}

// One output pixel of the resampling at buffer column k and buffer row j (bottom-up).
void resamplePixel(const SourceImage& image, double sx, double sy, bool bilinear, uint8_t* target) {
    const double floorX = std::floor(sx);
    const double floorY = std::floor(sy);
    if (!(floorX >= 0.0 && floorX < static_cast<double>(image.width) && floorY >= 0.0 &&
          floorY < static_cast<double>(image.height))) {
        copyPixel(target, image.data);  // outside by rounding: the image's first pixel
        return;
    }
    const auto a = static_cast<int64_t>(floorX);
    const auto b = static_cast<int64_t>(floorY);
    if (!bilinear) {
        copyPixel(target, pixelAt(image, a, b));
        return;
    }
    // At the last column or row the neighbour clamps onto the pixel itself with zero weight: sx =
    // W - 1 gives a1 = a and u = 0, so the edge pixel is taken unblended.
    const int64_t a1 = std::min(a + 1, image.width - 1);
    const int64_t b1 = std::min(b + 1, image.height - 1);
    const double u = a1 == a ? 0.0 : sx - floorX;
    const double v = b1 == b ? 0.0 : sy - floorY;
    const auto offset = [&](int64_t column, int64_t row) {
        return (row * image.width + column) * 4;
    };
    for (int n = 0; n < 4; ++n) {
        // u weights towards column a1 and v weights towards row b1.
        target[n] = controls::InterpolateChannel(u, v, image.data, offset(a, b), offset(a1, b),
                                                 offset(a1, b1), offset(a, b1), n);
    }
}

PixelLayer resampleIntoLayout(const SourceImage& image, const CallerRect& rect, bool bilinear,
                              int64_t layoutWidth, int64_t layoutHeight) {
    // A side below 2 is refused because the step below divides by dw - 1 and dh - 1.
    const int64_t dw = std::llabs(rect.left - rect.right);
    const int64_t dh = std::llabs(rect.top - rect.bottom);
    if (dw < 2 || dh < 2) {
        return {};
    }
    const int64_t x = std::min(rect.left, rect.right);
    const int64_t y = std::min(rect.top, rect.bottom);
    const Window w = visibleWindow(x, y, dw, dh, layoutWidth, layoutHeight);
    if (w.empty()) {
        return {};
    }
    // These steps put the first and last destination pixels on the first and last source pixels:
    // image width 5 with dw 9 gives fx = 0.5, so column 8 samples column 4.0.
    const double fx = static_cast<double>(image.width - 1) / static_cast<double>(dw - 1);
    const double fy = static_cast<double>(image.height - 1) / static_cast<double>(dh - 1);
    const bool mirrorColumns = rect.left >= rect.right;
    const bool mirrorRows = rect.top >= rect.bottom;
    PixelLayer layer = emptyLayerAt(x, y, w);
    uint8_t* out = layer.bytes.data();
    for (int64_t r = w.firstRow; r < w.lastRow; ++r) {
        const int64_t j = dh - 1 - r;  // buffer rows run bottom-up
        // Example: with dh = 3, the top layer row r = 0 reads bottom-up row j = 2.
        const double sy = mirrorRows
                              ? static_cast<double>(image.height - 1) - static_cast<double>(j) * fy
                              : static_cast<double>(j) * fy;
        for (int64_t k = w.firstColumn; k < w.lastColumn; ++k, out += 4) {
            const double sx =
                mirrorColumns ? static_cast<double>(image.width - 1) - static_cast<double>(k) * fx
                              : static_cast<double>(k) * fx;
            resamplePixel(image, sx, sy, bilinear, out);
        }
    }
    return layer;
}

PixelLayer stretchIntoLayout(const SourceImage& image, const CallerRect& rect, int64_t layoutWidth,
                             int64_t layoutHeight) {
    const int64_t dw = std::llabs(rect.left - rect.right);
    const int64_t dh = std::llabs(rect.top - rect.bottom);
    // There is no step division on this path, so a side of 1 is still drawn.
    if (dw < 1 || dh < 1) {
        return {};
    }
    const int64_t x = std::min(rect.left, rect.right);
    const int64_t y = std::min(rect.top, rect.bottom);
    const Window w = visibleWindow(x, y, dw, dh, layoutWidth, layoutHeight);
    if (w.empty()) {
        return {};
    }
    // Any reversed pair makes one mirrored copy up front. source then points into copy, which
    // lives until return, and the loop indexes it unmirrored.
    const bool mirrored = !(rect.left < rect.right && rect.top < rect.bottom);
    std::vector<uint8_t> copy;
    SourceImage source = image;
    if (mirrored) {
        copy = mirrorImageCopy(image, rect.left >= rect.right, rect.top >= rect.bottom);
        source.data = copy.data();
    }
    PixelLayer layer = emptyLayerAt(x, y, w);
    uint8_t* out = layer.bytes.data();
    for (int64_t r = w.firstRow; r < w.lastRow; ++r) {
        const int64_t row = stretchIndex(dh - 1 - r, source.height, dh);
        for (int64_t k = w.firstColumn; k < w.lastColumn; ++k, out += 4) {
            copyPixel(out, pixelAt(source, stretchIndex(k, source.width, dw), row));
        }
    }
    return layer;
}

}  // namespace

// Keeps the full extent on the side where the image is relatively longer and narrows the other
// side about its midpoint. Example: rect (0, 0, 100, 50) with a 40 x 40 image: 4000 < 2000 is
// false, so width = 50, middle 50 and half 25, giving left 25 and right 75.
CallerRect shrinkToImageRatio(const CallerRect& rect, int64_t imageWidth, int64_t imageHeight) {
    CallerRect result = rect;
    const int64_t dx = std::llabs(rect.right - rect.left);
    const int64_t dy = std::llabs(rect.bottom - rect.top);
    // H / |dy| < W / |dx|, compared exactly by cross-multiplying (zero sides included).
    if (imageHeight * dx < imageWidth * dy) {
        const int64_t height = imageHeight * dx / imageWidth;
        const int64_t middle = (rect.top + rect.bottom) / 2;
        // The sign of half follows the side order, so a reversed pair stays reversed.
        const int64_t half = (rect.top < rect.bottom ? 1 : -1) * height / 2;
        result.top = middle - half;
        result.bottom = middle + half;
    } else {
        const int64_t width = imageWidth * dy / imageHeight;
        const int64_t middle = (rect.left + rect.right) / 2;
        const int64_t half = width * (rect.left < rect.right ? 1 : -1) / 2;
        result.left = middle - half;
        result.right = middle + half;
    }
    return result;
}

void applyTransparency(uint8_t* data, size_t pixelCount, int32_t transparencyType, int32_t alpha,
                       uint32_t colorKey) {
    // The key's low byte is red, compared with the pixel's third byte: key 0x0000FF matches pixel
    // bytes 0, 0, 255.
    if (transparencyType == kTransparencyColor) {
        const auto red = static_cast<uint8_t>(colorKey & 0xFF);
        const auto green = static_cast<uint8_t>((colorKey >> 8) & 0xFF);
        const auto blue = static_cast<uint8_t>((colorKey >> 16) & 0xFF);
        for (size_t i = 0; i < pixelCount; ++i, data += 4) {
            const bool keyed = data[0] == blue && data[1] == green && data[2] == red;
            data[3] = keyed ? 0 : 255;
        }
    } else if (transparencyType == kTransparencyAlpha) {
        // Only the low byte is used: 300 becomes 44 and -1 becomes 255.
        const auto value = static_cast<uint8_t>(alpha & 0xFF);
        for (size_t i = 0; i < pixelCount; ++i, data += 4) {
            data[3] = value;
        }
    }
}

std::vector<uint8_t> mirrorImageCopy(const SourceImage& image, bool mirrorColumns,
                                     bool mirrorRows) {
    std::vector<uint8_t> copy(static_cast<size_t>(image.width * image.height * 4));
    uint8_t* out = copy.data();
    for (int64_t j = 0; j < image.height; ++j) {
        const int64_t row = mirrorRows ? image.height - 1 - j : j;
        for (int64_t k = 0; k < image.width; ++k, out += 4) {
            copyPixel(out, pixelAt(image, mirrorColumns ? image.width - 1 - k : k, row));
        }
    }
    return copy;
}

PixelLayer sampleIntoLayout(const SourceImage& image, const CallerRect& rect, Sampling sampling,
                            int64_t layoutWidth, int64_t layoutHeight) {
    if (image.data == nullptr || image.width < 1 || image.height < 1) {
        return {};
    }
    if (sampling == Sampling::Fast) {
        return stretchIntoLayout(image, rect, layoutWidth, layoutHeight);
    }
    return resampleIntoLayout(image, rect, sampling == Sampling::Bilinear, layoutWidth,
                              layoutHeight);
}

}  // namespace quarvo::paint
