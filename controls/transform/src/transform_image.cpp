/*
 * Implements the helpers shared by the transform operations: allocation that yields null instead
 * of throwing, the preamble that keeps the mask backup matched to the image size, release of image
 * storage, and bilinear sampling of one byte channel. Every operation calls prepareImage first,
 * and only the result Go lets it touch the pixels.
 */
#include "transform_image.hpp"

#include <cmath>
#include <cstring>
#include <new>

namespace transform {

// A request for 0 bytes still allocates 1 byte, so a null result always means the allocation
// failed.
Buffer allocateBuffer(size_t size) {
    return Buffer(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
}

Prepare prepareImage(TransformImage& image, Backup backup) {
    if (!image.usable()) {
        return Prepare::NoImage;
    }
    // A backup of the same size is kept as it is and never refreshed, so pixels outside the
    // selection can later be restored to how they were before the first masked operation.
    if (image.backupPixels) {
        if (image.backupWidth == image.width && image.backupHeight == image.height) {
            return Prepare::Go;
        }
        // A backup whose size no longer matches the image is dropped before anything else; with
        // Backup::Skip or no mask, the image then ends up with no backup at all.
        image.backupPixels.reset();
        image.backupWidth = 0;
        image.backupHeight = 0;
    }
    if (image.mask && backup == Backup::Take) {
        image.backupWidth = image.width;
        image.backupHeight = image.height;
        image.backupPixels = allocateBuffer(image.byteCount());
        // The backup size is already recorded at this point, but a null backupPixels is treated as
        // "no backup" on the next call.
        if (!image.backupPixels) {
            return Prepare::OutOfMemory;
        }
        std::memcpy(image.backupPixels.get(), image.pixels.get(), image.byteCount());
    }
    return Prepare::Go;
}

// The backup fields are left alone here; the next prepareImage drops the backup once its size
// differs from the new image.
void releaseImage(TransformImage& image) {
    image.pixels.reset();
    image.mask.reset();
    image.width = 0;
    image.height = 0;
}

std::optional<SampleCell> sampleCell(double x, double y, int32_t width, int32_t height) {
    // Positions far outside the image fall out before the conversion to integers.
    if (!(x > -2.0 && y > -2.0 && x < static_cast<double>(width) + 1.0 &&
          y < static_cast<double>(height) + 1.0)) {
        return std::nullopt;
    }
    auto ix = static_cast<int32_t>(std::floor(x));
    auto iy = static_cast<int32_t>(std::floor(y));
    if (ix == width - 1) {
        ix = width - 2;
        x -= 1.0;
    }
    if (iy == height - 1) {
        iy = height - 2;
        y -= 1.0;
    }
    // For example, with width 5, x = 2.25 gives ix 2 and fx 0.25; x = -1.5 passes the first test,
    // floors to -2 and is rejected here.
    if (ix < 0 || ix + 1 >= width || iy < 0 || iy + 1 >= height) {
        return std::nullopt;
    }
    return SampleCell{ix, iy, x - ix, y - iy};
}

uint8_t bilinearSampleOrDefault(double x, double y, const uint8_t* data, int32_t width,
                                int32_t height, int channel, int stride, uint8_t fallback) {
    // NaN is checked first so that it yields 0 and not the fallback that sampleCell's rejection
    // would give.
    if (std::isnan(x) || std::isnan(y)) {
        return 0;
    }
    const auto cell = sampleCell(x, y, width, height);
    if (!cell) {
        return fallback;
    }
    const auto [ix, iy, fx, fy] = *cell;
    auto at = [&](int32_t col, int32_t row) {
        return static_cast<double>(data[(static_cast<size_t>(row) * static_cast<size_t>(width) +
                                         static_cast<size_t>(col)) *
                                            static_cast<size_t>(stride) +
                                        static_cast<size_t>(channel)]);
    };
    // The four weights add up to 1. For example, fx 0.5, fy 0 between 10 and 11 gives 10.5, which
    // the cast truncates to 10.
    const double value = at(ix + 1, iy + 1) * fx * fy + at(ix, iy + 1) * (1.0 - fx) * fy +
                         at(ix + 1, iy) * fx * (1.0 - fy) + at(ix, iy) * (1.0 - fx) * (1.0 - fy);
    return static_cast<uint8_t>(value);
}

}  // namespace transform
