/*
 * Checks the image and point arrays that callers pass, and records image layers into a Picture.
 * recordImage fits the target rectangle, writes transparency into the image pixels, samples them
 * into a layer in layout space and applies the raster operation to that layer. It then stores one
 * closure that replays the layer onto a raster, a vector page, or both.
 */
#include "image_drawing.hpp"

#include <QImage>

#include <cstring>

#include "comlite-server/byte_array.hpp"
#include "paint_limits.hpp"
#include "primitives.hpp"
#include "raster_ops.hpp"

namespace quarvo::paint {

namespace {

constexpr int32_t kTransparencyNone = 0;
constexpr int32_t kLayoutShrink = 1;
// Point arrays longer than 2^24 (16,777,216) points are refused before anything is allocated.
constexpr int64_t kMaxPoints = int64_t{1} << 24;

// Extent of dimension `dim` (1-based), or -1 when it cannot be read.
int64_t extentOf(SAFEARRAY* array, UINT dim) {
    LONG lower = 0;
    LONG upper = 0;
    if (FAILED(SafeArrayGetLBound(array, dim, &lower)) ||
        FAILED(SafeArrayGetUBound(array, dim, &upper))) {
        return -1;
    }
    // Bounds 0 to 3 give an extent of 4; widening to 64 bits keeps extreme bounds from
    // overflowing.
    return int64_t{upper} - int64_t{lower} + 1;
}

// True only for an array that has data, exactly `dims` dimensions, and a matching element size and
// variant type.
bool hasElements(SAFEARRAY* array, VARTYPE type, UINT elementSize, UINT dims) {
    VARTYPE actual = VT_EMPTY;
    return array != nullptr && array->pvData != nullptr && SafeArrayGetDim(array) == dims &&
           SafeArrayGetElemsize(array) == elementSize &&
           SUCCEEDED(SafeArrayGetVartype(array, &actual)) && actual == type;
}

Sampling samplingOf(int32_t resizeType) {
    switch (resizeType) {
        case 0:
            return Sampling::Fast;
        case 2:
            return Sampling::Bilinear;
        default:
            return Sampling::Nearest;
    }
}

QImage layerImage(const PixelLayer& layer) {
    QImage image(static_cast<int>(layer.width), static_cast<int>(layer.height),
                 QImage::Format_ARGB32);
    if (!image.isNull()) {
        // Format_ARGB32 keeps blue, green, red, alpha in memory order: the layer's bytes.
        for (int row = 0; row < image.height(); ++row) {
            std::memcpy(image.scanLine(row),
                        layer.bytes.data() + static_cast<size_t>(row) * 4 * layer.width,
                        static_cast<size_t>(layer.width) * 4);
        }
    }
    return image;
}

// Puts the layer on the layout raster: blended with straight alpha or copied.
void putLayerOnRaster(QImage& raster, const PixelLayer& layer, bool blend) {
    for (int64_t row = 0; row < layer.height; ++row) {
        auto* target = raster.scanLine(static_cast<int>(layer.y + row)) + layer.x * 4;
        const uint8_t* source = layer.bytes.data() + static_cast<size_t>(row * layer.width * 4);
        for (int64_t column = 0; column < layer.width; ++column, target += 4, source += 4) {
            if (blend) {
                blendStraightAlpha(target, source);
            } else {
                // Without blending, only blue, green and red are copied, so the raster's alpha
                // byte stays as it was.
                std::memcpy(target, source, 3);
            }
        }
    }
}

}  // namespace

bool viewImageArray(SAFEARRAY* array, ImageArrayView& view) {
    const auto bytes = comserver::readByteArray(array);
    // Only 4-channel images of at least 2 by 2 pixels that rasterFits accepts become a view.
    if (!bytes || bytes->channels != 4 || bytes->width < 2 || bytes->height < 2 ||
        !rasterFits(bytes->width, bytes->height)) {
        return false;
    }
    view = {bytes->data, bytes->width, bytes->height};
    return true;
}

bool readPointArray(SAFEARRAY* array, std::vector<Point64>& points) {
    // The array must hold VT_I4 values in two dimensions, the first of extent 2, so point i's X
    // and Y sit at 2i and 2i+1.
    if (!hasElements(array, VT_I4, 4, 2) || extentOf(array, 1) != 2) {
        return false;
    }
    const int64_t count = extentOf(array, 2);
    if (count < 0 || count > kMaxPoints) {
        return false;
    }
    const auto* values = static_cast<const int32_t*>(array->pvData);
    // points is cleared only after validation, so a rejected array leaves the caller's vector
    // untouched.
    points.clear();
    points.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        points.push_back({values[2 * i], values[2 * i + 1]});
    }
    return true;
}

void recordImage(Picture& picture, const PaintSettings& settings, const ImageArrayView& image,
                 const CallerRect& rect) {
    CallerRect target = rect;
    // LayoutShrink narrows the rectangle to the image's aspect ratio; other layouts keep the
    // caller's rectangle.
    if (settings.layoutType == kLayoutShrink) {
        target = shrinkToImageRatio(rect, image.width, image.height);
    }
    const bool transparent = settings.imageTransparencyType != kTransparencyNone;
    if (transparent) {
        // Transparency is written into the image's own pixel data, before sampling.
        applyTransparency(image.data, static_cast<size_t>(image.width * image.height),
                          settings.imageTransparencyType, settings.imageTransparencyAlpha,
                          settings.imageTransparencyColor);
    }
    PixelLayer layer =
        sampleIntoLayout({image.data, image.width, image.height}, target,
                         samplingOf(settings.resizeType), picture.width(), picture.height());
    // An empty layer leaves the picture unchanged.
    if (layer.bytes.empty()) {
        return;
    }
    // The raster operation runs once here on the new layer, not at each replay.
    applyRasterOpOnFreshBitmap(layer.bytes.data(), static_cast<size_t>(layer.width * layer.height),
                               rasterOpCode(settings.blitType));
    // Sharing the layer lets the stored closure be copied without copying its pixels.
    auto shared = std::make_shared<const PixelLayer>(std::move(layer));
    picture.add([shared, transparent](Playback& playback) {
        if (QImage* raster = playback.raster()) {
            putLayerOnRaster(*raster, *shared, transparent);
        }
        if (QPainter* page = playback.vector()) {
            QImage pixels = layerImage(*shared);
            if (!transparent) {
                // For opaque drawing the alpha channel is dropped, so the page does not use it.
                pixels = pixels.convertToFormat(QImage::Format_RGB32);
            }
            page->drawImage(QPoint(static_cast<int>(shared->x), static_cast<int>(shared->y)),
                            pixels);
        }
    });
}

}  // namespace quarvo::paint
