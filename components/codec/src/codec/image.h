// The in-memory image every reader produces and every writer takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace codec {

// Four bytes per pixel in the order blue, green, red, fourth (alpha) byte; rows run from
// the bottom row up, the layout of a 32-bit bottom-up device-independent bitmap. The byte
// of channel k of pixel (x, y) lies at 4 * (x + width * y) + k with y = 0 the bottom row.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgra;

    // A usable image: positive size within the pixel cap and a buffer of exactly that size.
    bool valid() const;
    // Start of row y counted from the bottom.
    const uint8_t* rowFromBottom(int32_t y) const;
    // Start of row y counted from the top.
    const uint8_t* rowFromTop(int32_t y) const { return rowFromBottom(height - 1 - y); }
};

// Pixels held elsewhere (an Image or a caller's array), laid out as in Image: what the
// writers read. Valid while the pixels it points at live and do not change.
struct ImageView {
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* bgra = nullptr;

    ImageView() = default;
    ImageView(int32_t w, int32_t h, const uint8_t* pixels) : width(w), height(h), bgra(pixels) {}
    // The image's pixels (none when it is not valid); implicit, so writers take Images too.
    ImageView(const Image& image)
        : width(image.width),
          height(image.height),
          bgra(image.valid() ? image.bgra.data() : nullptr) {}

    // Pixels present and a size within the pixel cap.
    bool valid() const;
    const uint8_t* rowFromBottom(int32_t y) const {
        return bgra + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    }
    const uint8_t* rowFromTop(int32_t y) const { return rowFromBottom(height - 1 - y); }
};

// Stores a packed pixel (blue in the lowest byte) at p.
inline void storePixel(uint8_t* p, uint32_t packed) {
    std::memcpy(p, &packed, 4);
}

// Largest image, in pixels, that any reader allocates or any writer accepts. A canvas or
// image larger than this is refused before memory for it is requested.
inline constexpr int64_t kMaxPixels = int64_t{1} << 25;  // 33.5 million, e.g. 8192 x 4096

// Largest file any reader loads into memory.
inline constexpr int64_t kMaxFileBytes = int64_t{1} << 30;

// True when a width x height image fits the cap (both sides positive).
bool fitsPixelCap(int64_t width, int64_t height);

// Pixels together with what keeps them alive (an Image, a caller's array) for as long as
// they are needed.
struct HeldPixels {
    ImageView view;
    std::shared_ptr<const void> owner;
};

// The image's pixels, held by the result.
HeldPixels hold(Image image);

// A new opaque black image of the given size; empty when the size is refused.
Image makeBlackImage(int32_t width, int32_t height);

}  // namespace codec
