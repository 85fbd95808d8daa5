// The image that the transform control holds, and the helpers every operation shares:
// the preamble that takes the mask backup, the mask weight and the bilinear sampler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace transform {

// An owned byte buffer replaced whole, never resized; null means "none".
using Buffer = std::unique_ptr<uint8_t[]>;

// Allocates a buffer of `size` bytes without throwing; null when memory is short.
Buffer allocateBuffer(size_t size);

// Pixels hold 4 bytes per pixel (B, G, R, fourth byte), buffer row 0 the bottom row of the
// picture; the mask holds one weight byte per pixel in the same order.
struct TransformImage {
    int32_t width = 0;
    int32_t height = 0;
    Buffer pixels;
    Buffer mask;
    int32_t backupWidth = 0;
    int32_t backupHeight = 0;
    Buffer backupPixels;

    // An image the operations can work on: pixels present and at least 2 x 2.
    bool usable() const { return pixels != nullptr && width >= 2 && height >= 2; }
    size_t pixelCount() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
    size_t byteCount() const { return pixelCount() * 4; }
};

// Result of the preamble.
enum class Prepare { Go = 0, OutOfMemory = 1, NoImage = 2 };
// Whether the preamble takes a backup of the pixels while a mask is held.
enum class Backup { Take = 0, Skip = 1 };

// The preamble that every operation runs before it touches the image.
Prepare prepareImage(TransformImage& image, Backup backup);

// Selection weight of pixel i (x + width * row): 255 without a mask, else the mask byte.
inline uint8_t maskWeight(const TransformImage& image, size_t i) {
    return image.mask ? image.mask[i] : uint8_t{255};
}

// An input VARIANT_BOOL counts as true only when it is -1 (VARIANT_TRUE).
inline bool isTrue(int16_t value) {
    return value == -1;
}

// Largest image, in pixels, that the control builds from caller sizes (1 GiB of pixels);
// keeps every byte offset within 32 bits and refuses absurd allocations.
inline constexpr int64_t kMaxPixelCount = int64_t{1} << 28;

// A width and height that the control may allocate: both positive and within the cap.
inline bool sizeWithinCap(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxPixelCount && height <= kMaxPixelCount &&
           width * height <= kMaxPixelCount;
}

// Byte value of a double: 0 below 0 and for a value that is not a number, 255 above 255,
// truncated toward zero otherwise.
inline uint8_t clampToByte(double value) {
    if (!(value >= 0.0)) {
        return 0;
    }
    if (value > 255.0) {
        return 255;
    }
    return static_cast<uint8_t>(value);
}

// Byte value of an integer: held to 0 ... 255.
inline uint8_t clampIntToByte(int64_t value) {
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Releases pixels and mask and sets the size to 0.
void releaseImage(TransformImage& image);

// The cell of the sample grid that position (x, y) falls in: its lower-left pixel (ix, iy)
// and the position's fractions within it. A position on the last column or row moves back
// into the cell before it, with the position. Nothing for positions outside the image or
// not a number.
struct SampleCell {
    int32_t ix;
    int32_t iy;
    double fx;
    double fy;
};
std::optional<SampleCell> sampleCell(double x, double y, int32_t width, int32_t height);

// One byte channel sampled bilinearly at (x, y), x a column and y a buffer row, truncated
// toward zero; `fallback` outside the image, 0 for a position that is not a number.
uint8_t bilinearSampleOrDefault(double x, double y, const uint8_t* data, int32_t width,
                                int32_t height, int channel, int stride, uint8_t fallback);

}  // namespace transform
