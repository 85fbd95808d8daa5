/*
 * Evaluates three-input raster operation codes on 8-bit channels. rasterOpCode maps a Blit index
 * to its code, falling back to source copy. applyRasterOp computes one channel by summing the
 * minterms the code selects. applyRasterOpOnFreshBitmap applies a code through a 256-entry table
 * to a new black bitmap painted with the white brush. blendStraightAlpha mixes a non-premultiplied
 * source pixel into a destination.
 */
#include "raster_ops.hpp"

namespace quarvo::paint {

namespace {

// The operation codes of BLACKNESS, WHITENESS, DSTINVERT, MERGECOPY, MERGEPAINT, NOTSRCCOPY,
// NOTSRCERASE, PATCOPY, PATINVERT, PATPAINT, SRCAND, SRCCOPY, SRCERASE, SRCINVERT and
// SRCPAINT, in `Blit` order.
constexpr uint8_t kBlitCodes[] = {0x00, 0xFF, 0x55, 0xC0, 0xBB, 0x33, 0x11, 0xF0,
                                  0x5A, 0xFB, 0x88, 0xCC, 0x44, 0x66, 0xEE};
constexpr uint8_t kSourceCopy = 0xCC;
constexpr uint8_t kFreshBitmap = 0x00;   // a new bitmap is black
constexpr uint8_t kDefaultBrush = 0xFF;  // a device context starts with the white brush

}  // namespace

uint8_t rasterOpCode(int32_t blitType) {
    // Negative or too-large indices give source copy.
    if (blitType < 0 || blitType >= static_cast<int32_t>(sizeof(kBlitCodes))) {
        return kSourceCopy;
    }
    return kBlitCodes[blitType];
}

// Bit i of the code selects the minterm whose pattern, source and destination bits are bits 2, 1
// and 0 of i. For code 0xCC, bits 2, 3, 6 and 7 are set, and their union is exactly the source.
uint8_t applyRasterOp(uint8_t code, uint8_t source, uint8_t destination, uint8_t pattern) {
    unsigned result = 0;
    for (unsigned index = 0; index < 8; ++index) {
        if (((code >> index) & 1U) == 0) {
            continue;
        }
        const unsigned p = (index & 4U) != 0 ? pattern : static_cast<uint8_t>(~pattern);
        const unsigned s = (index & 2U) != 0 ? source : static_cast<uint8_t>(~source);
        const unsigned d = (index & 1U) != 0 ? destination : static_cast<uint8_t>(~destination);
        result |= p & s & d;
    }
    return static_cast<uint8_t>(result);
}

void applyRasterOpOnFreshBitmap(uint8_t* pixels, size_t pixelCount, uint8_t code) {
    // Source copy maps each value to itself, so the table would change nothing.
    if (code == kSourceCopy) {
        return;
    }
    uint8_t table[256];
    for (unsigned value = 0; value < 256; ++value) {
        table[value] =
            applyRasterOp(code, static_cast<uint8_t>(value), kFreshBitmap, kDefaultBrush);
    }
    // Pixels are 4 bytes wide; only the first three channels change, and the fourth byte is left
    // as it is.
    for (size_t i = 0; i < pixelCount; ++i, pixels += 4) {
        pixels[0] = table[pixels[0]];
        pixels[1] = table[pixels[1]];
        pixels[2] = table[pixels[2]];
    }
}

void blendStraightAlpha(uint8_t* destination, const uint8_t* source) {
    const unsigned alpha = source[3];
    for (int n = 0; n < 3; ++n) {
        // Adding 127 rounds to nearest. Example: alpha 128, source 255, destination 0 gives 32767
        // / 255 = 128.
        destination[n] = static_cast<uint8_t>(
            (source[n] * alpha + destination[n] * (255U - alpha) + 127U) / 255U);
    }
}

}  // namespace quarvo::paint
