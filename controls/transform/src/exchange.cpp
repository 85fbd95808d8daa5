#include "exchange.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace transform {

namespace {

// A caller block whose sizes can be allocated: all positive and within the size cap.
bool blockSizeAcceptable(int64_t channels, int64_t width, int64_t height) {
    return channels > 0 && channels <= 4 && sizeWithinCap(width, height);
}

size_t blockBytes(int64_t channels, int64_t width, int64_t height) {
    return static_cast<size_t>(channels) * static_cast<size_t>(width) * static_cast<size_t>(height);
}

// Copies a caller block into `target`, reusing the held buffer when it has the same byte
// count (the result is the same as a fresh buffer). Null when it cannot be read.
Buffer readBlock(Buffer held, size_t heldBytes, const uint8_t* data, size_t bytes) {
    Buffer target = heldBytes == bytes ? std::move(held) : allocateBuffer(bytes);
    if (target) {
        std::memmove(target.get(), data, bytes);  // the caller may hand back our own bytes
    }
    return target;
}

}  // namespace

void setImage(TransformImage& image, int64_t channels, int64_t width, int64_t height,
              const uint8_t* data) {
    const size_t heldBytes = image.pixels ? image.byteCount() : 0;
    Buffer held = std::move(image.pixels);
    image.width = 0;
    image.height = 0;
    if (data == nullptr || channels != 4 || !blockSizeAcceptable(channels, width, height)) {
        return;
    }
    image.pixels = readBlock(std::move(held), heldBytes, data, blockBytes(4, width, height));
    if (!image.pixels) {
        return;
    }
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    if (!image.usable()) {
        return;  // stored, but too small to count as an image
    }
    image.backupPixels.reset();
    image.backupWidth = 0;
    image.backupHeight = 0;
    image.mask.reset();
}

bool getImage(const TransformImage& image, std::span<uint8_t> out) {
    if (!image.usable() || out.size() != image.byteCount()) {
        return false;
    }
    std::memcpy(out.data(), image.pixels.get(), out.size());
    return true;
}

void setMask(TransformImage& image, int64_t channels, int64_t width, int64_t height,
             const uint8_t* data) {
    if (!image.usable()) {
        return;
    }
    image.mask.reset();
    if (data == nullptr || channels != 1 || width != image.width || height != image.height) {
        return;
    }
    image.mask = readBlock(nullptr, 0, data, image.pixelCount());
}

bool getMask(const TransformImage& image, std::span<uint8_t> out) {
    if (!image.usable() || out.size() != image.pixelCount()) {
        return false;
    }
    if (image.mask) {
        std::memcpy(out.data(), image.mask.get(), out.size());
    } else {
        std::fill(out.begin(), out.end(), uint8_t{255});
    }
    return true;
}

bool isMaskValid(const TransformImage& image) {
    return image.usable() && image.mask != nullptr;
}

void removeMask(TransformImage& image) {
    image.mask.reset();
}

std::optional<ByteImage> getSample(const TransformImage& image, int32_t left, int32_t top,
                                   int32_t right, int32_t bottom) {
    const int64_t w = int64_t{right} - left;
    const int64_t h = int64_t{bottom} - top;
    if (w < 2 || h < 2 || !sizeWithinCap(w, h)) {
        return std::nullopt;
    }
    ByteImage sample;
    sample.channels = 4;
    sample.width = static_cast<int32_t>(w);
    sample.height = static_cast<int32_t>(h);
    try {
        sample.bytes.assign(blockBytes(4, w, h), 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // A stored image smaller than 2 x 2 is read within its bounds too.
    const int64_t imageWidth = image.pixels ? image.width : 0;
    const int64_t imageHeight = image.pixels ? image.height : 0;
    // Only the part of the rectangle that lies inside the image is visited.
    const int64_t firstRow = std::max<int64_t>(0, -int64_t{top});
    const int64_t endRow = std::min<int64_t>(h, imageHeight - top);
    const int64_t firstColumn = std::max<int64_t>(0, -int64_t{left});
    const int64_t endColumn = std::min<int64_t>(w, imageWidth - left);
    for (int64_t i = firstRow; i < endRow; ++i) {
        const int64_t sourceRow = imageHeight - 1 - (top + i);
        const int64_t targetRow = h - 1 - i;
        for (int64_t j = firstColumn; j < endColumn; ++j) {
            const uint8_t* source =
                &image.pixels[static_cast<size_t>((sourceRow * imageWidth + left + j) * 4)];
            uint8_t* target = &sample.bytes[static_cast<size_t>((targetRow * w + j) * 4)];
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
        }
    }
    return sample;
}

void setSample(TransformImage& image, const uint8_t* sample, int64_t channels, int64_t sampleWidth,
               int64_t sampleHeight, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (sample == nullptr || channels != 4 || sampleWidth < 2 || sampleHeight < 2 ||
        !sizeWithinCap(sampleWidth, sampleHeight) || image.pixels == nullptr || top > bottom) {
        return;
    }
    const auto sw = static_cast<int32_t>(sampleWidth);
    const auto sh = static_cast<int32_t>(sampleHeight);
    // Differences in 64 bits: the extreme corners of the int32 range cannot overflow.
    const double xs = static_cast<double>(sw - 1) / static_cast<double>(int64_t{right} - left);
    const double ys = static_cast<double>(sh - 1) / static_cast<double>(int64_t{bottom} - top);
    const int64_t width = image.width;
    const int64_t height = image.height;
    // Rows and columns outside the image are skipped; the counters k and j still count
    // from top and left.
    const int64_t firstY = std::max<int64_t>(top, 0);
    const int64_t lastY = std::min<int64_t>(bottom, height - 1);
    const int64_t firstX = std::max<int64_t>(left, 0);
    const int64_t lastX = std::min<int64_t>(right, width - 1);
    for (int64_t y = firstY; y <= lastY; ++y) {
        const auto k = static_cast<double>(y - top);
        const double sy = static_cast<double>(sh - 1) - k * ys;
        uint8_t* row = &image.pixels[static_cast<size_t>((height - 1 - y) * width * 4)];
        for (int64_t x = firstX; x <= lastX; ++x) {
            const double sx = static_cast<double>(x - left) * xs;
            uint8_t* target = row + x * 4;
            for (int channel = 0; channel < 3; ++channel) {
                target[channel] =
                    bilinearSampleOrDefault(sx, sy, sample, sw, sh, channel, 4, uint8_t{0});
            }
        }
    }
}

}  // namespace transform
