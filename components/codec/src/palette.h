// Reducing an image to at most 256 colours for GIF.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/image.h"

namespace codec {

struct IndexedImage {
    std::vector<uint32_t> palette;  // packed 0x00RRGGBB, at most 256 entries
    std::vector<uint8_t> indices;   // one per pixel, top row first
};

// The image's own colours when it has at most 256 (exact); else a median-cut palette of
// 256 colours with every pixel mapped to the nearest one.
IndexedImage toIndexed(const ImageView& image);

}  // namespace codec
