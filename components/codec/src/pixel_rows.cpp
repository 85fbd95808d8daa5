/*
 * Converts BGRA rows into 3-byte-per-pixel output. packRowBgr drops alpha and keeps B, G, R order.
 * filterRowSubRgb writes each pixel's R, G, B minus those of the pixel to its left, with zeros
 * before the first pixel. On x86-64 with a GCC-compatible compiler and an SSSE3-capable CPU,
 * groups of four pixels are done with byte shuffles first. The scalar loops then finish from the
 * pixel count the vector code returns. The CPU check runs once and is cached.
 */
#include "pixel_rows.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace codec {
namespace {

void packPixelsBgr(const uint8_t* row, int32_t first, int32_t end, uint8_t* out) {
    for (int32_t x = first; x < end; ++x) {
        // Copies B, G, R and skips the alpha byte.
        std::memcpy(out + 3 * static_cast<size_t>(x), row + 4 * static_cast<size_t>(x), 3);
    }
}

// left holds the red, green and blue of the pixel before first.
void filterPixelsSubRgb(const uint8_t* row, int32_t first, int32_t end, uint8_t (&left)[3],
                        uint8_t* out) {
    for (int32_t x = first; x < end; ++x) {
        const uint8_t* pixel = row + 4 * static_cast<size_t>(x);
        uint8_t* target = out + 3 * static_cast<size_t>(x);
        const uint8_t rgb[3] = {pixel[2], pixel[1], pixel[0]};
        for (size_t c = 0; c < 3; ++c) {
            // The difference wraps modulo 256: 10 − 250 gives 16.
            target[c] = static_cast<uint8_t>(rgb[c] - left[c]);
            left[c] = rgb[c];
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
bool haveSsse3() {
    // A function-local static evaluates the CPU query only on the first call.
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

// The first 12 bytes of bytes to target, nothing past them.
__attribute__((target("ssse3"))) void storeTwelve(uint8_t* target, __m128i bytes) {
    // Writes the low 8 bytes, then bytes 8–11 as a 32-bit value. A full 16-byte store would write
    // four bytes past the three-byte output of these four pixels.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target), bytes);
    const auto last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)));
    std::memcpy(target + 8, &last, 4);
}

__attribute__((target("ssse3"))) __m128i fourPixels(const uint8_t* row, int32_t x) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * static_cast<size_t>(x)));
}

// Both return the pixels done; the rest is for the plain loops above.
__attribute__((target("ssse3"))) int32_t packPixelsBgrSsse3(const uint8_t* row, int32_t width,
                                                            uint8_t* out) {
    // Takes bytes 0–2 of each four-byte pixel. The -1 entries zero the last four lanes, which
    // storeTwelve never writes.
    const __m128i toBgr = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int32_t x = 0;
    // Runs only while four whole pixels remain, because each step loads 16 bytes.
    for (; x + 4 <= width; x += 4) {
        storeTwelve(out + 3 * static_cast<size_t>(x), _mm_shuffle_epi8(fourPixels(row, x), toBgr));
    }
    return x;
}

__attribute__((target("ssse3"))) int32_t filterPixelsSubRgbSsse3(const uint8_t* row, int32_t width,
                                                                 uint8_t* out) {
    // Reverses each pixel's first three bytes so the output comes out R, G, B.
    const __m128i toRgb = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    __m128i previous = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i pixels = fourPixels(row, x);
        // Shifting the previous block's last pixel in front of this block's first three lines each
        // pixel up with its left neighbour. On the first step previous is zero, so pixel 0 is
        // taken minus zero.
        const __m128i left = _mm_alignr_epi8(pixels, previous, 12);  // each pixel's left one
        storeTwelve(out + 3 * static_cast<size_t>(x),
                    _mm_shuffle_epi8(_mm_sub_epi8(pixels, left), toRgb));
        previous = pixels;
    }
    return x;
}
#endif

}  // namespace

void packRowBgr(const uint8_t* row, int32_t width, uint8_t* out) {
    int32_t done = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (haveSsse3()) {
        done = packPixelsBgrSsse3(row, width, out);
    }
#endif
    packPixelsBgr(row, done, width, out);
}

void filterRowSubRgb(const uint8_t* row, int32_t width, uint8_t* out) {
    uint8_t left[3] = {0, 0, 0};
    int32_t done = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (haveSsse3()) {
        done = filterPixelsSubRgbSsse3(row, width, out);
        if (done > 0) {
            // Seeds left with the last vector-processed pixel so the scalar loop continues the
            // difference chain. With width 6, pixels 0–3 are vector-processed, left comes from
            // pixel 3, and the scalar loop does 4–5.
            const uint8_t* pixel = row + 4 * static_cast<size_t>(done - 1);
            left[0] = pixel[2];
            left[1] = pixel[1];
            left[2] = pixel[0];
        }
    }
#endif
    filterPixelsSubRgb(row, done, width, left, out);
}

}  // namespace codec
