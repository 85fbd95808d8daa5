// Exchange of images, masks and samples between a caller's plain byte blocks and the
// transform image. A block is described by (channels, width, height) and holds
// channels x width x height bytes, channel fastest, buffer row 0 the bottom row.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "transform_image.hpp"

namespace transform {

// A byte block handed out to the caller (a sample); bytes.size() is
// channels x width x height.
struct ByteImage {
    int32_t channels = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bytes;
};

// Takes a copy of the caller's image. The held image is dropped first. A block that
// cannot be read (null data, sizes below 1 or over the cap, out of memory) or that has
// not exactly 4 channels leaves no image. A 4-channel block smaller than 2 x 2 stays
// stored but counts as no image. An accepted image drops mask and backup.
void setImage(TransformImage& image, int64_t channels, int64_t width, int64_t height,
              const uint8_t* data);

// The image as a four-channel block into `out`, which must hold exactly
// image.byteCount() bytes; false (nothing written) without an image of at least 2 x 2.
bool getImage(const TransformImage& image, std::span<uint8_t> out);

// Takes a copy of the caller's mask (1 channel, the image's size). Without a usable image
// nothing happens; otherwise the held mask is dropped first and stays dropped when the
// block is refused.
void setMask(TransformImage& image, int64_t channels, int64_t width, int64_t height,
             const uint8_t* data);

// The mask as a one-channel block into `out` (image.pixelCount() bytes); all 255 when no
// mask is held. False (nothing written) without an image of at least 2 x 2.
bool getMask(const TransformImage& image, std::span<uint8_t> out);

// True when a usable image and a mask are held; the mask's contents are not examined.
bool isMaskValid(const TransformImage& image);

// Drops the mask, with or without an image; the backup stays.
void removeMask(TransformImage& image);

// Copies the rectangle [left, right) x [top, bottom) (y counted from the top row) into a
// new four-channel sample: channels 0 to 2 from the image, channel 3 and pixels outside
// the image 0. Nothing (nullopt) when the sample would be narrower or lower than 2 pixels
// or larger than the size cap.
std::optional<ByteImage> getSample(const TransformImage& image, int32_t left, int32_t top,
                                   int32_t right, int32_t bottom);

// Stretches a four-channel sample of at least 2 x 2 over the inclusive rectangle
// [left, right] x [top, bottom] (y counted from the top row), bilinearly, into channels 0 to
// 2 of the pixels that lie inside the image.
void setSample(TransformImage& image, const uint8_t* sample, int64_t channels, int64_t sampleWidth,
               int64_t sampleHeight, int32_t left, int32_t top, int32_t right, int32_t bottom);

}  // namespace transform
