/*
 * Turns caller values into 4-byte target pixels: fillImage repeats one colour, copyPixels copies a
 * whole buffer, and unpackPixels walks a packed source in bytesPerPixel steps, decoding each pixel
 * through decode and decode16 into a Bgra. The first field of each Bgra, which is the first source
 * byte or the highest bit field, is written to byte 0 of the target pixel. The fourth byte is 255
 * unless the source carries one. bytesPerPixel also sizes the source check its caller makes, so
 * both uses must agree on each format code.
 */
#include "creation.hpp"

#include <cstring>

#include "quarvo/ImageUtilityLib.hpp"

namespace quarvo::utility {

namespace {

// One decoded pixel in target byte order. Fields are filled by position, so a three-value
// initializer leaves fourth at 255.
struct Bgra {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t fourth = 255;
};

uint8_t lowByte(unsigned value) {
    return static_cast<uint8_t>(value & 0xFFu);
}

unsigned bitOf(unsigned word, int bit) {
    return (word >> bit) & 1u;
}

// Five bits read with the lowest one as the most significant.
unsigned reversedField(unsigned word, int b0, int b1, int b2, int b3, int b4) {
    // Example: with only bit b0 set the result is 16, and with only b4 set it is 1; results range
    // from 0 to 31.
    return 16 * bitOf(word, b0) + 8 * bitOf(word, b1) + 4 * bitOf(word, b2) + 2 * bitOf(word, b3) +
           bitOf(word, b4);
}

// Red, green and blue of one 16-bit source pixel.
Bgra decode16(unsigned w, int32_t format) {
    // Each case moves a field's top bit to bit 7 by a left shift and leaves the low bits zero, so
    // a full 4-, 5- or 6-bit field gives 240, 248 or 252 rather than 255.
    switch (format) {
        case PixelFormat448:
            return {lowByte(((w >> 8) & 0xF) << 4), lowByte(((w >> 4) & 0xF) << 4),
                    lowByte((w & 0xF) << 4)};
        case PixelFormat484:
            return {lowByte(((w >> 12) & 0xF) << 4), lowByte((w >> 4) & 0xFF),
                    lowByte((w & 0xF) << 4)};
        case PixelFormat555:
            return {lowByte(((w >> 10) & 0x1F) << 3), lowByte(((w >> 5) & 0x1F) << 3),
                    lowByte((w & 0x1F) << 3)};
        case PixelFormat556:
            return {lowByte(((w >> 10) & 0x3F) << 2), lowByte(((w >> 5) & 0x1F) << 3),
                    lowByte((w & 0x1F) << 3)};
        case PixelFormat565:
            // Example: w = 0xF800 gives 31 << 3 = 248 in blue, the first field, and 0 in green and
            // red.
            return {lowByte(((w >> 11) & 0x1F) << 3), lowByte(((w >> 5) & 0x3F) << 2),
                    lowByte((w & 0x1F) << 3)};
        case PixelFormat655:
            return {lowByte(((w >> 11) & 0x1F) << 3), lowByte(((w >> 6) & 0x1F) << 3),
                    lowByte((w & 0x3F) << 2)};
        case PixelFormat844:
            return {lowByte(((w >> 12) & 0xF) << 4), lowByte(((w >> 8) & 0xF) << 4),
                    lowByte(w & 0xFF)};
        default:  // PixelFormat555Reversed: bit 12 weighs 8 and bit 11 weighs 4 in blue
            // Example: w = 1 sets only bit 0, which weighs 16 in the last field, so red is 16 << 3
            // = 128.
            return {lowByte(reversedField(w, 10, 12, 11, 13, 14) << 3),
                    lowByte(reversedField(w, 5, 6, 7, 8, 9) << 3),
                    lowByte(reversedField(w, 0, 1, 2, 3, 4) << 3)};
    }
}

Bgra decode(const uint8_t* s, int32_t format) {
    switch (format) {
        case PixelFormatGray8:
            return {s[0], s[0], s[0]};
        case PixelFormat888:
            return {s[0], s[1], s[2]};
        case PixelFormat8888:
            return {s[0], s[1], s[2], s[3]};
        default:
            // 16-bit sources are read low byte first.
            return decode16(static_cast<unsigned>(s[0]) | static_cast<unsigned>(s[1]) << 8, format);
    }
}

}  // namespace

void fillImage(const ImageBuffer& image, uint32_t color) {
    // Example: 0x11223344 writes bytes 0x44, 0x33, 0x22, 0x11 into each pixel.
    const uint8_t bytes[4] = {lowByte(color), lowByte(color >> 8), lowByte(color >> 16),
                              lowByte(color >> 24)};
    uint8_t* pixel = image.pixels;
    for (int64_t k = 0; k < image.pixelCount(); ++k, pixel += 4) {
        std::memcpy(pixel, bytes, 4);
    }
}

void copyPixels(const ImageBuffer& source, const ImageBuffer& target) {
    // The length comes from the source, so the target must hold at least as many pixels.
    std::memcpy(target.pixels, source.pixels, source.byteCount());
}

int64_t bytesPerPixel(int32_t format) {
    switch (format) {
        case PixelFormatGray8:
            return 1;
        case PixelFormat448:
        case PixelFormat484:
        case PixelFormat555:
        case PixelFormat556:
        case PixelFormat565:
        case PixelFormat655:
        case PixelFormat844:
        case PixelFormat555Reversed:
            return 2;
        case PixelFormat888:
            return 3;
        case PixelFormat8888:
            return 4;
        default:
            return 0;
    }
}

void unpackPixels(const uint8_t* source, int32_t format, const ImageBuffer& target) {
    // Checked before the loop, so decode never sees a code without a known size, and decode16's
    // default only receives PixelFormat555Reversed.
    const int64_t step = bytesPerPixel(format);
    if (step == 0) {
        return;
    }
    uint8_t* pixel = target.pixels;
    for (int64_t k = 0; k < target.pixelCount(); ++k, source += step, pixel += 4) {
        const Bgra value = decode(source, format);
        pixel[0] = value.blue;
        pixel[1] = value.green;
        pixel[2] = value.red;
        pixel[3] = value.fourth;
    }
}

}  // namespace quarvo::utility
