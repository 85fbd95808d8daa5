#include "convolution.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TRANSFORM_AVX2_ROWS 1
#endif

namespace transform {

namespace {

constexpr float kSqrt2 = 1.41421354f;

using KernelTable = const ConvolutionKernel*;

constexpr ConvolutionKernel kHighPass[] = {
    {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1, 0},
    {{-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1, 0},
    {{1, -2, 1, -2, 5, -2, 1, -2, 1}, 1, 0},
};
constexpr ConvolutionKernel kLowPass[] = {
    {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0},
    {{1, 1, 1, 1, 2, 1, 1, 1, 1}, 10, 0},
    {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16, 0},
};
constexpr ConvolutionKernel kLaplas[] = {
    {{0, 1, 0, 1, -4, 1, 0, 1, 0}, 1, 0},
    {{1, -2, 1, -2, 4, -2, 1, -2, 1}, 1, 0},
};
constexpr ConvolutionKernel kDifference[] = {
    {{1, 1, 1, 1, -2, 1, -1, -1, -1}, 1, 0}, {{1, 1, 1, -1, -2, 1, -1, -1, 1}, 1, 0},
    {{-1, 1, 1, -1, -2, 1, -1, 1, 1}, 1, 0}, {{-1, -1, 1, -1, -2, 1, 1, 1, 1}, 1, 0},
    {{-1, -1, -1, 1, -2, 1, 1, 1, 1}, 1, 0}, {{1, -1, -1, 1, -2, -1, 1, 1, 1}, 1, 0},
    {{1, 1, -1, 1, -2, -1, 1, 1, -1}, 1, 0}, {{1, 1, 1, 1, -2, -1, 1, -1, -1}, 1, 0},
};
constexpr ConvolutionKernel kSobel[] = {
    {{-1, 0, 1, -2, 0, 2, -1, 0, 1}, 1, 0},
    {{-1, -2, -1, 0, 0, 0, 1, 2, 1}, 1, 0},
};
constexpr ConvolutionKernel kPrewitt[] = {
    {{-1, 0, 1, -1, 0, 1, -1, 0, 1}, 1, 0},
    {{-1, -1, -1, 0, 0, 0, 1, 1, 1}, 1, 0},
};
constexpr ConvolutionKernel kRoberts[] = {
    {{0, 0, 0, 0, 0, 1, 0, -1, 0}, 1, 0},
    {{0, 0, 0, 0, 1, 0, 0, 0, -1}, 1, 0},
};
constexpr ConvolutionKernel kIsotropic[] = {
    {{-1, 0, 1, -kSqrt2, 0, kSqrt2, -1, 0, 1}, 1, 0},
    {{-1, -kSqrt2, -1, 0, 0, 0, 1, kSqrt2, 1}, 1, 0},
};
constexpr ConvolutionKernel kLineDetection[] = {
    {{-1, 2, -1, -1, 2, -1, -1, 2, -1}, 1, 0},
    {{-1, -1, -1, 2, 2, 2, -1, -1, -1}, 1, 0},
    {{2, -1, -1, -1, 2, -1, -1, -1, 2}, 1, 0},
    {{-1, -1, 2, -1, 2, -1, 2, -1, -1}, 1, 0},
};

// ---- 3 x 3 convolution --------------------------------------------------------------------

// The rows are widened to floats once, and every output byte is computed lane by lane in
// single precision exactly as the scalar definition says; the SSE2 paths only do four
// lanes at a time with the same operations in the same order (no fused multiply-add).

// One lane of an output row from the widened rows below, at and above it: the sum of
// coefficient times byte in coefficient order, times the scale plus the bias; then 0 below
// 0, 255 above 255, else truncated.
uint8_t convolveLane(const float* below, const float* middle, const float* above,
                     const ConvolutionKernel& kernel, float scale) {
    const float* rows[3] = {below, middle, above};
    float sum = kernel.c[0] * below[0];
    for (size_t k = 1; k < 9; ++k) {
        sum = sum + kernel.c[k] * rows[k / 3][4 * (k % 3)];
    }
    const float v = sum * scale + kernel.bias;
    if (v < 0.0f) {
        return 0;
    }
    return v > 255.0f ? uint8_t{255} : static_cast<uint8_t>(static_cast<int32_t>(v));
}

#if defined(__SSE2__)

// Sixteen lanes (four pixels) of an output row.
void convolveSixteenLanes(const float* below, const float* middle, const float* above,
                          const __m128 (&c)[9], __m128 scale, __m128 bias, uint8_t* out) {
    __m128i words[4];
    for (size_t g = 0; g < 4; ++g) {
        const size_t o = 4 * g;
        __m128 sum = _mm_mul_ps(c[0], _mm_loadu_ps(below + o));
        sum = _mm_add_ps(sum, _mm_mul_ps(c[1], _mm_loadu_ps(below + o + 4)));
        sum = _mm_add_ps(sum, _mm_mul_ps(c[2], _mm_loadu_ps(below + o + 8)));
        sum = _mm_add_ps(sum, _mm_mul_ps(c[3], _mm_loadu_ps(middle + o)));
        sum = _mm_add_ps(sum, _mm_mul_ps(c[4], _mm_loadu_ps(middle + o + 4)));
        sum = _mm_add_ps(sum, _mm_mul_ps(c[5], _mm_loadu_ps(middle + o + 8)));
        sum = _mm_add_ps(sum, _mm_mul_ps(c[6], _mm_loadu_ps(above + o)));
        sum = _mm_add_ps(sum, _mm_mul_ps(c[7], _mm_loadu_ps(above + o + 4)));
        sum = _mm_add_ps(sum, _mm_mul_ps(c[8], _mm_loadu_ps(above + o + 8)));
        __m128 v = _mm_add_ps(_mm_mul_ps(sum, scale), bias);
        v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
        words[g] = _mm_cvttps_epi32(v);
    }
    const __m128i low = _mm_packs_epi32(words[0], words[1]);
    const __m128i high = _mm_packs_epi32(words[2], words[3]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
}

#endif

#if defined(TRANSFORM_AVX2_ROWS)

// The same row with eight lanes per operation, for processors that have AVX2.
__attribute__((target("avx2"))) void convolveRowAvx2(const float* below, const float* middle,
                                                     const float* above, size_t rowBytes,
                                                     const ConvolutionKernel& kernel, float scale,
                                                     uint8_t* out) {
    __m256 c[9];
    for (size_t k = 0; k < 9; ++k) {
        c[k] = _mm256_set1_ps(kernel.c[k]);
    }
    const __m256 scales = _mm256_set1_ps(scale);
    const __m256 bias = _mm256_set1_ps(kernel.bias);
    const __m256 full = _mm256_set1_ps(255.0f);
    size_t j = 0;
    for (; j + 16 <= rowBytes; j += 16) {
        __m128i words[4];
        for (size_t g = 0; g < 2; ++g) {
            const size_t o = j + 8 * g;
            __m256 sum = _mm256_mul_ps(c[0], _mm256_loadu_ps(below + o));
            sum = _mm256_add_ps(sum, _mm256_mul_ps(c[1], _mm256_loadu_ps(below + o + 4)));
            sum = _mm256_add_ps(sum, _mm256_mul_ps(c[2], _mm256_loadu_ps(below + o + 8)));
            sum = _mm256_add_ps(sum, _mm256_mul_ps(c[3], _mm256_loadu_ps(middle + o)));
            sum = _mm256_add_ps(sum, _mm256_mul_ps(c[4], _mm256_loadu_ps(middle + o + 4)));
            sum = _mm256_add_ps(sum, _mm256_mul_ps(c[5], _mm256_loadu_ps(middle + o + 8)));
            sum = _mm256_add_ps(sum, _mm256_mul_ps(c[6], _mm256_loadu_ps(above + o)));
            sum = _mm256_add_ps(sum, _mm256_mul_ps(c[7], _mm256_loadu_ps(above + o + 4)));
            sum = _mm256_add_ps(sum, _mm256_mul_ps(c[8], _mm256_loadu_ps(above + o + 8)));
            __m256 v = _mm256_add_ps(_mm256_mul_ps(sum, scales), bias);
            v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), full);
            const __m256i ints = _mm256_cvttps_epi32(v);
            words[2 * g] = _mm256_castsi256_si128(ints);
            words[2 * g + 1] = _mm256_extracti128_si256(ints, 1);
        }
        const __m128i low = _mm_packs_epi32(words[0], words[1]);
        const __m128i high = _mm_packs_epi32(words[2], words[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(low, high));
    }
    for (; j < rowBytes; ++j) {
        out[j] = convolveLane(below + j, middle + j, above + j, kernel, scale);
    }
}

#endif

// The widest vectors, in bits, that rows may use when the processor has them; tests lower
// it to check the narrower paths on the same machine.
std::atomic<int> widestRowVectors{512};

bool mayUseAvx2() {
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2 && widestRowVectors >= 256;
}

bool mayUseAvx512() {
    static const bool hasAvx512 =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return hasAvx512 && widestRowVectors >= 512;
}

using RowFunction = void (*)(const float*, const float*, const float*, size_t,
                             const ConvolutionKernel&, float, uint8_t*);

// Widens one stored row into floats with one repeated pixel on either side, so that the
// kernel loop needs no edge cases: slot 4 + j holds byte j of the row.
void widenRow(const uint8_t* row, size_t rowBytes, float* out) {
    size_t j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; j + 16 <= rowBytes; j += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        _mm_storeu_ps(out + j + 4, _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)));
        _mm_storeu_ps(out + j + 8, _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)));
        _mm_storeu_ps(out + j + 12, _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)));
        _mm_storeu_ps(out + j + 16, _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero)));
    }
#endif
    for (; j < rowBytes; ++j) {
        out[j + 4] = row[j];
    }
    for (size_t k = 0; k < 4; ++k) {
        out[k] = row[k];
        out[rowBytes + 4 + k] = row[rowBytes - 4 + k];
    }
}

// One output row from the widened rows below, at and above it. The fourth byte of each
// pixel is computed too and dropped when the row is stored.
void convolveRow(const float* below, const float* middle, const float* above, size_t rowBytes,
                 const ConvolutionKernel& kernel, float scale, uint8_t* out) {
    size_t j = 0;
#if defined(__SSE2__)
    __m128 c[9];
    for (size_t k = 0; k < 9; ++k) {
        c[k] = _mm_set1_ps(kernel.c[k]);
    }
    const __m128 scales = _mm_set1_ps(scale);
    const __m128 bias = _mm_set1_ps(kernel.bias);
    for (; j + 16 <= rowBytes; j += 16) {
        convolveSixteenLanes(below + j, middle + j, above + j, c, scales, bias, out + j);
    }
#endif
    for (; j < rowBytes; ++j) {
        out[j] = convolveLane(below + j, middle + j, above + j, kernel, scale);
    }
}

// Stores bytes 0 to 2 of each selected pixel of a computed row into the image row.
void storeRow(const uint8_t* computed, const uint8_t* maskRow, size_t width, uint8_t* row) {
    size_t x = 0;
#if defined(__SSE2__)
    if (!maskRow) {
        const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
        for (; x + 4 <= width; x += 4) {
            auto* target = reinterpret_cast<__m128i*>(row + 4 * x);
            const __m128i fresh =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(computed + 4 * x));
            const __m128i kept = _mm_loadu_si128(target);
            _mm_storeu_si128(
                target, _mm_or_si128(_mm_and_si128(colour, fresh), _mm_andnot_si128(colour, kept)));
        }
    }
#endif
    for (; x < width; ++x) {
        if (maskRow && maskRow[x] == 0) {
            continue;
        }
        row[4 * x] = computed[4 * x];
        row[4 * x + 1] = computed[4 * x + 1];
        row[4 * x + 2] = computed[4 * x + 2];
    }
}

// ---- whole-number kernels -------------------------------------------------------------------

// When the nine coefficients are whole numbers whose magnitudes add up to at most 128, every
// product and every partial sum of the single-precision definition is a whole number of
// magnitude at most 128 x 255 < 2^24. Floats hold such numbers exactly, so the definition's
// sum is the exact integer sum, in any order, and it fits in 16 bits. These kernels (all
// tables but the isotropic ones, and blur and sharpen wherever the centre weight is whole,
// level 0 included) are summed in 16-bit integer lanes; only the step from the sum to the
// byte remains, and it is either the definition itself or a multiplication checked against
// the definition for every sum the kernel can produce.

constexpr int32_t kMaxWholeMagnitude = 128;

// How the row functions turn a whole-number sum into the output byte.
enum class SumToByte {
    Direct,        // scale 1 and bias 0: the sum held to 0..255
    MultiplyHigh,  // (max(sum, 0) x multiplier) >> (16 + shift), held to 255
};

struct WholeKernel {
    int16_t weights[9];
    // The eight weights around the centre are equal (blur, sharpen, some tables): the sum is
    // then ringWeight x (sum of all nine) + centreExcess x centre.
    bool ring;
    int16_t ringWeight;
    int16_t centreExcess;
    int32_t highestSum;  // the largest sum the weights can give
    float scale;
    float bias;
    SumToByte mapping;
    uint16_t multiplier = 0;
    int shift = 0;
};

// The byte the definition gives for a channel whose weighted sum is `sum`: sum x scale + bias
// in single precision, 0 below 0, 255 above 255, else truncated toward zero.
uint8_t byteOfSum(int32_t sum, float scale, float bias) {
    const float v = static_cast<float>(sum) * scale + bias;
    if (v < 0.0f) {
        return 0;
    }
    return v > 255.0f ? uint8_t{255} : static_cast<uint8_t>(static_cast<int32_t>(v));
}

// Whether every coefficient is a whole number and their magnitudes add up to at most
// kMaxWholeMagnitude; fills the weights and the largest possible sum.
bool wholeWeights(const ConvolutionKernel& kernel, WholeKernel& whole) {
    int32_t magnitude = 0;
    whole.highestSum = 0;
    for (size_t k = 0; k < 9; ++k) {
        const float c = kernel.c[k];
        if (!(std::fabs(c) <= static_cast<float>(kMaxWholeMagnitude)) || c != std::trunc(c)) {
            return false;
        }
        const auto weight = static_cast<int32_t>(c);
        magnitude += std::abs(weight);
        whole.highestSum += weight > 0 ? 255 * weight : 0;
        whole.weights[k] = static_cast<int16_t>(weight);
    }
    whole.ring = true;
    for (size_t k = 1; k < 9; ++k) {
        whole.ring = whole.ring && (k == 4 || whole.weights[k] == whole.weights[0]);
    }
    whole.ringWeight = whole.weights[0];
    whole.centreExcess = static_cast<int16_t>(whole.weights[4] - whole.weights[0]);
    return magnitude <= kMaxWholeMagnitude;
}

// The byte a multiplier and shift give for a sum, as the vector lanes compute it.
int32_t multiplyHighByte(int32_t sum, uint32_t multiplier, int shift) {
    const int32_t lane = (std::max(sum, 0) * static_cast<int32_t>(multiplier)) >> (16 + shift);
    return std::min(lane, 255);
}

// Whether the multiplier and shift give the definition's byte for every sum from 0 to
// `top`, and keep every lane up to the highest sum below 2^15 (the lanes are packed as
// signed 16-bit values).
bool multiplierMatches(const WholeKernel& whole, uint32_t multiplier, int shift, int32_t top) {
    if (multiplier == 0 || multiplier > 0xFFFF ||
        ((int64_t{whole.highestSum} * multiplier) >> (16 + shift)) > 0x7FFF) {
        return false;
    }
    for (int32_t sum = 0; sum <= top; ++sum) {
        if (multiplyHighByte(sum, multiplier, shift) != byteOfSum(sum, whole.scale, 0.0f)) {
            return false;
        }
    }
    return true;
}

// Looks for a multiplier and shift that give the definition's byte for every sum the kernel
// can produce. With a positive scale and bias 0 the definition gives 0 for every sum up to 0,
// and its byte never falls as the sum grows (rounding the product is monotonic), like the
// multiplication's; so checking the sums from 0 up to the first one that gives 255 covers
// all of them. The most precise multipliers are tried: those of the largest shift that fits
// 16 bits, and of the shift below it.
bool findMultiplyHigh(WholeKernel& whole) {
    if (!(whole.scale > 0.0f) || !std::isfinite(whole.scale) || whole.bias != 0.0f) {
        return false;
    }
    int32_t top = 0;
    while (top < whole.highestSum && byteOfSum(top, whole.scale, 0.0f) < 255) {
        ++top;
    }
    int triedShifts = 0;
    for (int shift = 15; shift >= 0 && triedShifts < 2; --shift) {
        const double exact = std::ldexp(static_cast<double>(whole.scale), 16 + shift);
        if (exact >= 65535.0) {
            continue;
        }
        ++triedShifts;
        const auto nearest = static_cast<uint32_t>(std::ceil(exact));
        for (uint32_t multiplier : {nearest, nearest - 1, nearest + 1}) {
            if (multiplierMatches(whole, multiplier, shift, top)) {
                whole.multiplier = static_cast<uint16_t>(multiplier);
                whole.shift = shift;
                return true;
            }
        }
    }
    return false;
}

// findMultiplyHigh's answer depends only on the scale, the bias and the highest sum; the
// last few answers of each thread are kept, since the program asks for the same blur and
// sharpen kernels on every frame and the search checks thousands of sums.
bool findMultiplyHighRemembered(WholeKernel& whole) {
    struct Answer {
        uint32_t scaleBits;
        uint32_t biasBits;
        int32_t highestSum;
        bool found;
        uint16_t multiplier;
        int shift;
    };
    constexpr size_t kKept = 4;
    thread_local std::array<Answer, kKept> answers{};
    thread_local size_t kept = 0;
    thread_local size_t oldest = 0;
    uint32_t scaleBits;
    uint32_t biasBits;
    std::memcpy(&scaleBits, &whole.scale, 4);
    std::memcpy(&biasBits, &whole.bias, 4);
    for (size_t i = 0; i < kept; ++i) {
        const Answer& a = answers[i];
        if (a.scaleBits == scaleBits && a.biasBits == biasBits &&
            a.highestSum == whole.highestSum) {
            whole.multiplier = a.multiplier;
            whole.shift = a.shift;
            return a.found;
        }
    }
    const bool found = findMultiplyHigh(whole);
    Answer& slot = kept < kKept ? answers[kept++] : answers[oldest++ % kKept];
    slot = {scaleBits, biasBits, whole.highestSum, found, whole.multiplier, whole.shift};
    return found;
}

// The whole-number form of a kernel with the given scale, or false when the kernel is not
// whole or no exact integer step from sum to byte was found (the float rows take it then).
bool wholeKernel(const ConvolutionKernel& kernel, float scale, WholeKernel& whole) {
    if (!wholeWeights(kernel, whole)) {
        return false;
    }
    whole.scale = scale;
    whole.bias = kernel.bias;
    if (scale == 1.0f && kernel.bias == 0.0f) {
        whole.mapping = SumToByte::Direct;  // sum x 1 + 0 is the sum itself
        return true;
    }
    whole.mapping = SumToByte::MultiplyHigh;
    return findMultiplyHighRemembered(whole);
}

// The bytes from `first` on one lane at a time, then the repeated pixels on either side.
void finishWideRow(const uint8_t* row, size_t rowBytes, size_t first, int16_t* out) {
    for (size_t j = first; j < rowBytes; ++j) {
        out[j + 4] = row[j];
    }
    for (size_t k = 0; k < 4; ++k) {
        out[k] = row[k];
        out[rowBytes + 4 + k] = row[rowBytes - 4 + k];
    }
}

// Widens one stored row into 16-bit lanes with one repeated pixel on either side: slot 4 + j
// holds byte j of the row.
void widenRowToWords(const uint8_t* row, size_t rowBytes, int16_t* out) {
    size_t j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; j + 16 <= rowBytes; j += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j + 4), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j + 12), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    finishWideRow(row, rowBytes, j, out);
}

// The exact weighted sum of one lane from the widened rows below, at and above it.
int32_t wholeSum(const int16_t* below, const int16_t* middle, const int16_t* above,
                 const int16_t (&weights)[9]) {
    const int16_t* rows[3] = {below, middle, above};
    int32_t sum = 0;
    for (size_t k = 0; k < 9; ++k) {
        sum += weights[k] * rows[k / 3][4 * (k % 3)];
    }
    return sum;
}

// Pixels [first, width) of a row, one lane at a time, with the definition's step from sum
// to byte; pixels outside the mask and byte 3 keep their value.
void convolveWholePixels(const int16_t* below, const int16_t* middle, const int16_t* above,
                         size_t first, size_t width, const WholeKernel& kernel,
                         const uint8_t* maskRow, uint8_t* row) {
    for (size_t x = first; x < width; ++x) {
        if (maskRow && maskRow[x] == 0) {
            continue;
        }
        for (size_t j = 4 * x; j < 4 * x + 3; ++j) {
            const int32_t sum = wholeSum(below + j, middle + j, above + j, kernel.weights);
            row[j] = byteOfSum(sum, kernel.scale, kernel.bias);
        }
    }
}

using WholeRowFunction = void (*)(const int16_t*, const int16_t*, const int16_t*, size_t,
                                  const WholeKernel&, const uint8_t*, uint8_t*);

#if !defined(__SSE2__)
void convolveWholeRowScalar(const int16_t* below, const int16_t* middle, const int16_t* above,
                            size_t width, const WholeKernel& kernel, const uint8_t* maskRow,
                            uint8_t* row) {
    convolveWholePixels(below, middle, above, 0, width, kernel, maskRow, row);
}
#endif

#if defined(__SSE2__)

// Eight lanes of sums.
__m128i wholeSumsSse2(const int16_t* below, const int16_t* middle, const int16_t* above,
                      const __m128i (&w)[9]) {
    auto at = [](const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    __m128i sum = _mm_mullo_epi16(w[0], at(below));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(w[1], at(below + 4)));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(w[2], at(below + 8)));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(w[3], at(middle)));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(w[4], at(middle + 4)));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(w[5], at(middle + 8)));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(w[6], at(above)));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(w[7], at(above + 4)));
    return _mm_add_epi16(sum, _mm_mullo_epi16(w[8], at(above + 8)));
}

// Eight sums to eight bytes in 16-bit lanes; packing with unsigned saturation holds them to
// 0..255.
template <SumToByte kMapping>
__m128i wholeBytesSse2(__m128i sums, __m128i multiplier, __m128i shift) {
    if constexpr (kMapping == SumToByte::Direct) {
        return sums;
    } else {
        const __m128i positive = _mm_max_epi16(sums, _mm_setzero_si128());
        return _mm_srl_epi16(_mm_mulhi_epu16(positive, multiplier), shift);
    }
}

// Four pixels at a time, the rest one lane at a time.
template <SumToByte kMapping>
void convolveWholeRowSse2(const int16_t* below, const int16_t* middle, const int16_t* above,
                          size_t width, const WholeKernel& kernel, const uint8_t* maskRow,
                          uint8_t* row) {
    __m128i w[9];
    for (size_t k = 0; k < 9; ++k) {
        w[k] = _mm_set1_epi16(kernel.weights[k]);
    }
    const __m128i multiplier = _mm_set1_epi16(static_cast<int16_t>(kernel.multiplier));
    const __m128i shift = _mm_cvtsi32_si128(kernel.shift);
    const __m128i zero = _mm_setzero_si128();
    const __m128i fourthBytes = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    size_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const size_t j = 4 * x;
        const __m128i low = wholeBytesSse2<kMapping>(
            wholeSumsSse2(below + j, middle + j, above + j, w), multiplier, shift);
        const __m128i high = wholeBytesSse2<kMapping>(
            wholeSumsSse2(below + j + 8, middle + j + 8, above + j + 8, w), multiplier, shift);
        const __m128i fresh = _mm_packus_epi16(low, high);
        __m128i keep = fourthBytes;
        if (maskRow) {
            uint32_t weights;
            std::memcpy(&weights, maskRow + x, 4);
            __m128i words =
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(weights)), zero);
            keep = _mm_or_si128(keep, _mm_cmpeq_epi32(_mm_unpacklo_epi16(words, zero), zero));
        }
        auto* target = reinterpret_cast<__m128i*>(row + j);
        const __m128i kept = _mm_loadu_si128(target);
        _mm_storeu_si128(target,
                         _mm_or_si128(_mm_and_si128(keep, kept), _mm_andnot_si128(keep, fresh)));
    }
    convolveWholePixels(below, middle, above, x, width, kernel, maskRow, row);
}

#endif

#if defined(TRANSFORM_AVX2_ROWS)

__attribute__((target("avx2"))) inline __m256i wordsAt(const int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Sixteen lanes of sums. The 16-bit lanes wrap around, but the true sum fits 16 bits, so
// it comes out exact whatever the order of the steps.
template <bool kRing>
__attribute__((target("avx2"))) inline __m256i wholeSumsAvx2(const int16_t* below,
                                                             const int16_t* middle,
                                                             const int16_t* above,
                                                             const __m256i (&w)[9]) {
    if constexpr (kRing) {
        __m256i all = _mm256_add_epi16(wordsAt(below), wordsAt(below + 4));
        all = _mm256_add_epi16(all, wordsAt(below + 8));
        all = _mm256_add_epi16(all, wordsAt(middle));
        all = _mm256_add_epi16(all, wordsAt(middle + 4));
        all = _mm256_add_epi16(all, wordsAt(middle + 8));
        all = _mm256_add_epi16(all, wordsAt(above));
        all = _mm256_add_epi16(all, wordsAt(above + 4));
        all = _mm256_add_epi16(all, wordsAt(above + 8));
        // w[0] holds the ring weight, w[1] the centre's excess over it.
        return _mm256_add_epi16(_mm256_mullo_epi16(w[0], all),
                                _mm256_mullo_epi16(w[1], wordsAt(middle + 4)));
    } else {
        __m256i sum = _mm256_mullo_epi16(w[0], wordsAt(below));
        sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(w[1], wordsAt(below + 4)));
        sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(w[2], wordsAt(below + 8)));
        sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(w[3], wordsAt(middle)));
        sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(w[4], wordsAt(middle + 4)));
        sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(w[5], wordsAt(middle + 8)));
        sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(w[6], wordsAt(above)));
        sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(w[7], wordsAt(above + 4)));
        return _mm256_add_epi16(sum, _mm256_mullo_epi16(w[8], wordsAt(above + 8)));
    }
}

template <SumToByte kMapping>
__attribute__((target("avx2"))) inline __m256i wholeBytesAvx2(__m256i sums, __m256i multiplier,
                                                              __m128i shift) {
    if constexpr (kMapping == SumToByte::Direct) {
        return sums;
    } else {
        const __m256i positive = _mm256_max_epi16(sums, _mm256_setzero_si256());
        return _mm256_srl_epi16(_mm256_mulhi_epu16(positive, multiplier), shift);
    }
}

// widenRowToWords with sixteen bytes per step.
__attribute__((target("avx2"))) void widenRowToWordsAvx2(const uint8_t* row, size_t rowBytes,
                                                         int16_t* out) {
    size_t j = 0;
    for (; j + 16 <= rowBytes; j += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j + 4), _mm256_cvtepu8_epi16(bytes));
    }
    finishWideRow(row, rowBytes, j, out);
}

// widenRowToWords with 32 bytes per step.
__attribute__((target("avx512f,avx512bw"))) void widenRowToWordsAvx512(const uint8_t* row,
                                                                       size_t rowBytes,
                                                                       int16_t* out) {
    size_t j = 0;
    for (; j + 32 <= rowBytes; j += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + j));
        _mm512_storeu_si512(out + j + 4, _mm512_cvtepu8_epi16(bytes));
    }
    finishWideRow(row, rowBytes, j, out);
}

// Sums of the three rows at sixteen lanes from padded slot p.
__attribute__((target("avx2"))) inline __m256i columnSumsAvx2(const int16_t* below,
                                                              const int16_t* middle,
                                                              const int16_t* above, size_t p) {
    return _mm256_add_epi16(_mm256_add_epi16(wordsAt(below + p), wordsAt(middle + p)),
                            wordsAt(above + p));
}

// Sixteen lanes of sums of a ring kernel from the column sums of their own slots (`here`,
// the left neighbours) and of the next sixteen: the middle and right neighbours are the
// column sums four and eight lanes on, taken from the two vectors.
__attribute__((target("avx2"))) inline __m256i ringSumsAvx2(__m256i here, __m256i next,
                                                            const int16_t* centre,
                                                            __m256i ringWeight,
                                                            __m256i centreExcess) {
    const __m256i right = _mm256_permute2x128_si256(here, next, 0x21);
    const __m256i middle = _mm256_alignr_epi8(right, here, 8);
    const __m256i all = _mm256_add_epi16(_mm256_add_epi16(here, middle), right);
    return _mm256_add_epi16(_mm256_mullo_epi16(ringWeight, all),
                            _mm256_mullo_epi16(centreExcess, wordsAt(centre)));
}

// Ring kernels, eight pixels at a time: each column sum is made once and shared by the
// three output lanes that use it.
template <SumToByte kMapping>
__attribute__((target("avx2"))) void convolveRingRowAvx2(const int16_t* below,
                                                         const int16_t* middle,
                                                         const int16_t* above, size_t width,
                                                         const WholeKernel& kernel,
                                                         const uint8_t* maskRow, uint8_t* row) {
    const __m256i ringWeight = _mm256_set1_epi16(kernel.ringWeight);
    const __m256i centreExcess = _mm256_set1_epi16(kernel.centreExcess);
    const __m256i multiplier = _mm256_set1_epi16(static_cast<int16_t>(kernel.multiplier));
    const __m128i shift = _mm_cvtsi32_si128(kernel.shift);
    const __m256i fourthBytes = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    size_t x = 0;
    __m256i here = columnSumsAvx2(below, middle, above, 0);
    for (; x + 8 <= width; x += 8) {
        const size_t j = 4 * x;
        const __m256i next = columnSumsAvx2(below, middle, above, j + 16);
        const __m256i after = columnSumsAvx2(below, middle, above, j + 32);
        const __m256i low = wholeBytesAvx2<kMapping>(
            ringSumsAvx2(here, next, middle + j + 4, ringWeight, centreExcess), multiplier, shift);
        const __m256i high = wholeBytesAvx2<kMapping>(
            ringSumsAvx2(next, after, middle + j + 20, ringWeight, centreExcess), multiplier,
            shift);
        here = after;
        const __m256i fresh = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
        __m256i keep = fourthBytes;
        if (maskRow) {
            const __m256i weights = _mm256_cvtepu8_epi32(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(maskRow + x)));
            keep = _mm256_or_si256(keep, _mm256_cmpeq_epi32(weights, _mm256_setzero_si256()));
        }
        auto* target = reinterpret_cast<__m256i*>(row + j);
        _mm256_storeu_si256(target, _mm256_blendv_epi8(fresh, _mm256_loadu_si256(target), keep));
    }
    convolveWholePixels(below, middle, above, x, width, kernel, maskRow, row);
}

// Eight pixels at a time, the rest one lane at a time.
template <SumToByte kMapping, bool kRing>
__attribute__((target("avx2"))) void convolveWholeRowAvx2(const int16_t* below,
                                                          const int16_t* middle,
                                                          const int16_t* above, size_t width,
                                                          const WholeKernel& kernel,
                                                          const uint8_t* maskRow, uint8_t* row) {
    __m256i w[9];
    for (size_t k = 0; k < 9; ++k) {
        w[k] = _mm256_set1_epi16(kernel.weights[k]);
    }
    if constexpr (kRing) {
        w[0] = _mm256_set1_epi16(kernel.ringWeight);
        w[1] = _mm256_set1_epi16(kernel.centreExcess);
    }
    const __m256i multiplier = _mm256_set1_epi16(static_cast<int16_t>(kernel.multiplier));
    const __m128i shift = _mm_cvtsi32_si128(kernel.shift);
    const __m256i fourthBytes = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    size_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const size_t j = 4 * x;
        const __m256i low = wholeBytesAvx2<kMapping>(
            wholeSumsAvx2<kRing>(below + j, middle + j, above + j, w), multiplier, shift);
        const __m256i high = wholeBytesAvx2<kMapping>(
            wholeSumsAvx2<kRing>(below + j + 16, middle + j + 16, above + j + 16, w), multiplier,
            shift);
        // Packing works within 128-bit halves; the permutation puts the four quarters back
        // in order.
        const __m256i fresh = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
        __m256i keep = fourthBytes;
        if (maskRow) {
            const __m256i weights = _mm256_cvtepu8_epi32(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(maskRow + x)));
            keep = _mm256_or_si256(keep, _mm256_cmpeq_epi32(weights, _mm256_setzero_si256()));
        }
        auto* target = reinterpret_cast<__m256i*>(row + j);
        _mm256_storeu_si256(target, _mm256_blendv_epi8(fresh, _mm256_loadu_si256(target), keep));
    }
    convolveWholePixels(below, middle, above, x, width, kernel, maskRow, row);
}

// Sixteen lanes of sums at 32-lane width: the ring kernel's sums from the column sums of
// their own slots and of the next 32 (the middle and right neighbours lie one and two
// 64-bit words on).
__attribute__((target("avx512f,avx512bw"))) inline __m512i ringSumsAvx512(
    __m512i here, __m512i next, const int16_t* centre, __m512i ringWeight, __m512i centreExcess) {
    // Zero-masking forms with every lane kept, here and below: the plain ones trip the
    // compiler's check for uninitialised values.
    const __m512i middle = _mm512_maskz_alignr_epi64(0xFF, next, here, 1);
    const __m512i right = _mm512_maskz_alignr_epi64(0xFF, next, here, 2);
    const __m512i all = _mm512_add_epi16(_mm512_add_epi16(here, middle), right);
    return _mm512_add_epi16(_mm512_mullo_epi16(ringWeight, all),
                            _mm512_mullo_epi16(centreExcess, _mm512_loadu_si512(centre)));
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i columnSumsAvx512(const int16_t* below,
                                                                            const int16_t* middle,
                                                                            const int16_t* above,
                                                                            size_t p) {
    return _mm512_add_epi16(
        _mm512_add_epi16(_mm512_loadu_si512(below + p), _mm512_loadu_si512(middle + p)),
        _mm512_loadu_si512(above + p));
}

template <SumToByte kMapping>
__attribute__((target("avx512f,avx512bw"))) inline __m512i wholeBytesAvx512(__m512i sums,
                                                                            __m512i multiplier,
                                                                            __m128i shift) {
    if constexpr (kMapping == SumToByte::Direct) {
        return sums;
    } else {
        const __m512i positive = _mm512_max_epi16(sums, _mm512_setzero_si512());
        return _mm512_srl_epi16(_mm512_mulhi_epu16(positive, multiplier), shift);
    }
}

// Ring kernels sixteen pixels at a time on processors with AVX-512; rows with a mask go the
// AVX2 way. The same integer steps as convolveRingRowAvx2, so the same bytes.
template <SumToByte kMapping>
__attribute__((target("avx512f,avx512bw"))) void convolveRingRowAvx512(
    const int16_t* below, const int16_t* middle, const int16_t* above, size_t width,
    const WholeKernel& kernel, const uint8_t* maskRow, uint8_t* row) {
    if (maskRow != nullptr) {
        convolveRingRowAvx2<kMapping>(below, middle, above, width, kernel, maskRow, row);
        return;
    }
    const __m512i ringWeight = _mm512_set1_epi16(kernel.ringWeight);
    const __m512i centreExcess = _mm512_set1_epi16(kernel.centreExcess);
    const __m512i multiplier = _mm512_set1_epi16(static_cast<int16_t>(kernel.multiplier));
    const __m128i shift = _mm_cvtsi32_si128(kernel.shift);
    // Packing works within 128-bit quarters; this puts the eight 64-bit words back in order.
    const __m512i order = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
    constexpr __mmask64 kColourBytes = 0x7777777777777777ull;  // bytes 0 to 2 of each pixel
    size_t x = 0;
    __m512i here = columnSumsAvx512(below, middle, above, 0);
    for (; x + 16 <= width; x += 16) {
        const size_t j = 4 * x;
        const __m512i next = columnSumsAvx512(below, middle, above, j + 32);
        const __m512i after = columnSumsAvx512(below, middle, above, j + 64);
        const __m512i low = wholeBytesAvx512<kMapping>(
            ringSumsAvx512(here, next, middle + j + 4, ringWeight, centreExcess), multiplier,
            shift);
        const __m512i high = wholeBytesAvx512<kMapping>(
            ringSumsAvx512(next, after, middle + j + 36, ringWeight, centreExcess), multiplier,
            shift);
        here = after;
        const __m512i fresh =
            _mm512_maskz_permutexvar_epi64(0xFF, order, _mm512_packus_epi16(low, high));
        _mm512_mask_storeu_epi8(row + j, kColourBytes, fresh);
    }
    convolveWholePixels(below, middle, above, x, width, kernel, nullptr, row);
}

#endif

using WidenFunction = void (*)(const uint8_t*, size_t, int16_t*);

WidenFunction chooseWidenFunction() {
#if defined(TRANSFORM_AVX2_ROWS)
    if (mayUseAvx512()) {
        return widenRowToWordsAvx512;
    }
    if (mayUseAvx2()) {
        return widenRowToWordsAvx2;
    }
#endif
    return widenRowToWords;
}

WholeRowFunction chooseWholeRowFunction(const WholeKernel& kernel) {
    const bool direct = kernel.mapping == SumToByte::Direct;
#if defined(TRANSFORM_AVX2_ROWS)
    if (kernel.ring && mayUseAvx512()) {
        return direct ? convolveRingRowAvx512<SumToByte::Direct>
                      : convolveRingRowAvx512<SumToByte::MultiplyHigh>;
    }
    if (mayUseAvx2()) {
        if (kernel.ring) {
            return direct ? convolveRingRowAvx2<SumToByte::Direct>
                          : convolveRingRowAvx2<SumToByte::MultiplyHigh>;
        }
        return direct ? convolveWholeRowAvx2<SumToByte::Direct, false>
                      : convolveWholeRowAvx2<SumToByte::MultiplyHigh, false>;
    }
#endif
#if defined(__SSE2__)
    return direct ? convolveWholeRowSse2<SumToByte::Direct>
                  : convolveWholeRowSse2<SumToByte::MultiplyHigh>;
#else
    (void)direct;
    return convolveWholeRowScalar;
#endif
}

// The convolution of a whole-number kernel: three rows widened to 16 bits (a ring over the
// stored rows); each output row is written straight into the image, whose row still holds
// its original bytes for the fourth byte and the pixels outside the mask.
ConvolveResult convolveWhole(uint8_t* pixels, const uint8_t* mask, size_t w, size_t h,
                             const WholeKernel& kernel) {
    const size_t rowBytes = 4 * w;
    // Each slot holds the padded row and room for the vector rows to read 32 lanes
    // past it (never used in a result); slots start on 32-byte boundaries.
    constexpr size_t kAlignWords = 16;
    constexpr size_t kReadPastWords = 32;
    const size_t wideWords =
        (rowBytes + 8 + kReadPastWords + kAlignWords) / kAlignWords * kAlignWords;
    std::unique_ptr<int16_t[]> wideRows(new (std::nothrow) int16_t[3 * wideWords + kAlignWords]());
    if (!wideRows) {
        return ConvolveResult::OutOfMemory;
    }
    const auto address = reinterpret_cast<uintptr_t>(wideRows.get());
    int16_t* const slots = wideRows.get() + (-address / sizeof(int16_t)) % kAlignWords;
    const WholeRowFunction row = chooseWholeRowFunction(kernel);
    const WidenFunction widen = chooseWidenFunction();
    auto slot = [&](size_t stored) { return slots + (stored % 3) * wideWords; };
    widen(pixels, rowBytes, slot(0));
    for (size_t y = 0; y < h; ++y) {
        if (y + 1 < h) {
            widen(pixels + (y + 1) * rowBytes, rowBytes, slot(y + 1));
        }
        const int16_t* below = slot(y == 0 ? 0 : y - 1);
        const int16_t* above = slot(y + 1 < h ? y + 1 : y);
        row(below, slot(y), above, w, kernel, mask ? mask + y * w : nullptr, pixels + y * rowBytes);
    }
    return ConvolveResult::Done;
}

RowFunction chooseRowFunction() {
#if defined(TRANSFORM_AVX2_ROWS)
    if (mayUseAvx2()) {
        return convolveRowAvx2;
    }
#endif
    return convolveRow;
}

}  // namespace

void limitConvolutionVectors(int bits) {
    widestRowVectors = bits;
}

ConvolveResult convolve3x3(uint8_t* pixels, const uint8_t* mask, int32_t width, int32_t height,
                           const ConvolutionKernel* kernel) {
    if (!pixels || width < 2 || height < 2) {
        return ConvolveResult::NoImage;
    }
    if (!kernel) {
        return ConvolveResult::NoKernel;
    }
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    const float scale = 1.0f / kernel->divisor;
    WholeKernel whole;
    if (wholeKernel(*kernel, scale, whole)) {
        return convolveWhole(pixels, mask, w, h, whole);
    }
    const size_t rowBytes = 4 * w;
    const size_t wideFloats = rowBytes + 8;
    // Three widened rows (a ring over the stored rows) and one computed row. Each row is
    // written back once the rows it feeds have been widened, so no image copy is needed.
    std::unique_ptr<float[]> wideRows(new (std::nothrow) float[3 * wideFloats]);
    Buffer computed = allocateBuffer(rowBytes);
    if (!wideRows || !computed) {
        return ConvolveResult::OutOfMemory;
    }
    const RowFunction row = chooseRowFunction();
    auto slot = [&](size_t stored) { return wideRows.get() + (stored % 3) * wideFloats; };
    widenRow(pixels, rowBytes, slot(0));
    for (size_t y = 0; y < h; ++y) {
        if (y + 1 < h) {
            widenRow(pixels + (y + 1) * rowBytes, rowBytes, slot(y + 1));
        }
        const float* below = slot(y == 0 ? 0 : y - 1);
        const float* above = slot(y + 1 < h ? y + 1 : y);
        row(below, slot(y), above, rowBytes, *kernel, scale, computed.get());
        storeRow(computed.get(), mask ? mask + y * w : nullptr, w, pixels + y * rowBytes);
    }
    return ConvolveResult::Done;
}

namespace {

bool prepared(TransformImage& image) {
    return prepareImage(image, Backup::Skip) == Prepare::Go;
}

// Runs the convolution on a prepared image.
FilterStatus convolveImage(TransformImage& image, const ConvolutionKernel& kernel) {
    const ConvolveResult result =
        convolve3x3(image.pixels.get(), image.mask.get(), image.width, image.height, &kernel);
    return result == ConvolveResult::Done ? FilterStatus::Ok : FilterStatus::Failed;
}

template <size_t N>
FilterStatus runTableKernel(TransformImage& image, const ConvolutionKernel (&table)[N],
                            int32_t index) {
    if (!prepared(image) || index < 0 || static_cast<size_t>(index) >= N) {
        return FilterStatus::Ok;
    }
    return convolveImage(image, table[index]);
}

// Also false for a level that is not a number.
bool levelInRange(double level) {
    return level >= 0.0 && level <= 100.0;
}

}  // namespace

FilterStatus filterHighPass(TransformImage& image, HighPassFilter filter) {
    return runTableKernel(image, kHighPass, filter);
}
FilterStatus filterLowPass(TransformImage& image, LowPassFilter filter) {
    return runTableKernel(image, kLowPass, filter);
}
FilterStatus filterLaplas(TransformImage& image, LaplasFilter filter) {
    return runTableKernel(image, kLaplas, filter);
}
FilterStatus filterDifference(TransformImage& image, DifferenceFilter filter) {
    return runTableKernel(image, kDifference, filter);
}
FilterStatus filterSobel(TransformImage& image, SobelFilter filter) {
    return runTableKernel(image, kSobel, filter);
}
FilterStatus filterPrewitt(TransformImage& image, PrewittFilter filter) {
    return runTableKernel(image, kPrewitt, filter);
}
FilterStatus filterRoberts(TransformImage& image, RobertsFilter filter) {
    return runTableKernel(image, kRoberts, filter);
}
FilterStatus filterIsotropic(TransformImage& image, IsotropicFilter filter) {
    return runTableKernel(image, kIsotropic, filter);
}
FilterStatus filterLineDetection(TransformImage& image, LineDetectionFilter filter) {
    return runTableKernel(image, kLineDetection, filter);
}

FilterStatus filterBlur(TransformImage& image, double level) {
    if (!prepared(image) || !levelInRange(level)) {
        return FilterStatus::Ok;
    }
    // Centre weight 21 at level 0 down to 1 at level 100; the other eight weigh 1.
    const double centre = (1.0 - level * 0.01) * 20.0 + 1.0;
    ConvolutionKernel kernel{{1, 1, 1, 1, 1, 1, 1, 1, 1}, 0, 0};
    kernel.c[4] = static_cast<float>(centre);
    kernel.divisor = static_cast<float>(centre + 8.0);
    return convolveImage(image, kernel);
}

FilterStatus filterSharpen(TransformImage& image, double level) {
    if (!prepared(image) || !levelInRange(level)) {
        return FilterStatus::Ok;
    }
    // Centre weight 32 at level 0 down to 9 at level 100; the other eight weigh -1.
    const double centre = (1.0 - level * 0.01) * 23.0 + 9.0;
    ConvolutionKernel kernel{{-1, -1, -1, -1, -1, -1, -1, -1, -1}, 0, 0};
    kernel.c[4] = static_cast<float>(centre);
    kernel.divisor = static_cast<float>(centre - 8.0);
    return convolveImage(image, kernel);
}

// ---- rank filters ---------------------------------------------------------------------------

namespace {

// Copies the image into a new working copy; null when memory is short.
Buffer copyPixels(const TransformImage& image) {
    Buffer work = allocateBuffer(image.byteCount());
    if (work) {
        std::memcpy(work.get(), image.pixels.get(), image.byteCount());
    }
    return work;
}

// Per-channel extreme over a sliding window along a line of n bytes spaced `inStride`
// apart: out[i] is the extreme of in[i - radius .. i + radius] within the line. A monotonic
// queue of indices gives each line in O(n), the same bytes as scanning every window.
template <bool kMaximum>
void slidingExtreme(const uint8_t* in, size_t inStride, uint8_t* out, size_t outStride, size_t n,
                    size_t radius, size_t* queue) {
    auto dominates = [](uint8_t a, uint8_t b) { return kMaximum ? a > b : a < b; };
    size_t head = 0;
    size_t tail = 0;
    size_t next = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t last = std::min(n - 1, i + radius);
        for (; next <= last; ++next) {
            const uint8_t value = in[next * inStride];
            while (tail > head && !dominates(in[queue[tail - 1] * inStride], value)) {
                --tail;
            }
            queue[tail++] = next;
        }
        const size_t first = i >= radius ? i - radius : 0;
        while (queue[head] < first) {
            ++head;
        }
        out[i * outStride] = in[queue[head] * inStride];
    }
}

// The square window is separable: the extreme over rows of the extremes along each row.
template <bool kMaximum>
void rankFilter(TransformImage& image, int32_t size) {
    if (!prepared(image) || size < 2 || size > 256) {
        return;
    }
    const size_t w = static_cast<size_t>(image.width);
    const size_t h = static_cast<size_t>(image.height);
    const size_t radius = static_cast<size_t>(size);
    Buffer rows = allocateBuffer(image.byteCount());
    Buffer column = allocateBuffer(h);
    std::unique_ptr<size_t[]> queue(new (std::nothrow) size_t[std::max(w, h)]);
    if (!rows || !column || !queue) {
        return;
    }
    uint8_t* pixels = image.pixels.get();
    for (size_t y = 0; y < h; ++y) {
        for (size_t c = 0; c < 3; ++c) {
            const size_t start = 4 * w * y + c;
            slidingExtreme<kMaximum>(pixels + start, 4, rows.get() + start, 4, w, radius,
                                     queue.get());
        }
    }
    for (size_t x = 0; x < w; ++x) {
        for (size_t c = 0; c < 3; ++c) {
            slidingExtreme<kMaximum>(rows.get() + 4 * x + c, 4 * w, column.get(), 1, h, radius,
                                     queue.get());
            for (size_t y = 0; y < h; ++y) {
                if (maskWeight(image, x + w * y) != 0) {
                    pixels[4 * (x + w * y) + c] = column[y];
                }
            }
        }
    }
}

// Intensity by which the median filter ranks its candidates; the two orders of addition
// round differently, as the filters define.
uint8_t crossIntensity(const uint8_t* p) {
    return static_cast<uint8_t>(0.59 * p[1] + 0.3 * p[2] + 0.11 * p[0]);
}
uint8_t squareFiveIntensity(const uint8_t* p) {
    return static_cast<uint8_t>(0.11 * p[0] + 0.59 * p[1] + 0.3 * p[2]);
}

struct Candidate {
    uint8_t intensity;
    size_t pixel;
};

// Stable insertion sort by intensity; n is at most 25.
void sortCandidates(Candidate* candidates, size_t n) {
    for (size_t i = 1; i < n; ++i) {
        const Candidate item = candidates[i];
        size_t j = i;
        for (; j > 0 && candidates[j - 1].intensity > item.intensity; --j) {
            candidates[j] = candidates[j - 1];
        }
        candidates[j] = item;
    }
}

// Candidate offsets (dx, dy) of each median window, in collection order.
struct Offset {
    int dx, dy;
};
constexpr Offset kCross[] = {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}};
constexpr auto kSquare = [] {
    std::array<Offset, 9> square{};
    for (int i = 0; i < 9; ++i) {
        square[static_cast<size_t>(i)] = {i % 3 - 1, i / 3 - 1};
    }
    return square;
}();
constexpr auto kSquare5 = [] {
    std::array<Offset, 25> square{};
    for (int i = 0; i < 25; ++i) {
        square[static_cast<size_t>(i)] = {i % 5 - 2, i / 5 - 2};
    }
    return square;
}();

void medianPixel(const TransformImage& image, const uint8_t* intensity, const Offset* window,
                 size_t windowSize, int32_t x, int32_t y, uint8_t* work) {
    Candidate candidates[25];
    size_t n = 0;
    for (size_t k = 0; k < windowSize; ++k) {
        const int32_t cx = x + window[k].dx;
        const int32_t cy = y + window[k].dy;
        if (cx < 0 || cx >= image.width || cy < 0 || cy >= image.height) {
            continue;
        }
        const size_t pixel = static_cast<size_t>(cx) + static_cast<size_t>(image.width) * cy;
        candidates[n++] = {intensity[pixel], pixel};
    }
    sortCandidates(candidates, n);
    const uint8_t* chosen = image.pixels.get() + 4 * candidates[n / 2].pixel;
    const size_t target = 4 * (static_cast<size_t>(x) + static_cast<size_t>(image.width) * y);
    std::memcpy(work + target, chosen, 3);
}

}  // namespace

void filterMinimal(TransformImage& image, int32_t size) {
    rankFilter<false>(image, size);
}

void filterMaximal(TransformImage& image, int32_t size) {
    rankFilter<true>(image, size);
}

void filterMedian(TransformImage& image, MedianFilter filter) {
    if (!prepared(image) || filter < MedianFilterCross || filter > MedianFilterSquare5) {
        return;
    }
    Buffer work = copyPixels(image);
    Buffer intensity = allocateBuffer(image.pixelCount());
    if (!work || !intensity) {
        return;
    }
    const uint8_t* pixels = image.pixels.get();
    for (size_t i = 0; i < image.pixelCount(); ++i) {
        intensity[i] = filter == MedianFilterSquare5 ? squareFiveIntensity(pixels + 4 * i)
                                                     : crossIntensity(pixels + 4 * i);
    }
    const Offset* window = filter == MedianFilterCross    ? kCross
                           : filter == MedianFilterSquare ? kSquare.data()
                                                          : kSquare5.data();
    const size_t windowSize = filter == MedianFilterCross    ? std::size(kCross)
                              : filter == MedianFilterSquare ? kSquare.size()
                                                             : kSquare5.size();
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            if (maskWeight(image, static_cast<size_t>(x) + static_cast<size_t>(image.width) * y)) {
                medianPixel(image, intensity.get(), window, windowSize, x, y, work.get());
            }
        }
    }
    std::memcpy(image.pixels.get(), work.get(), image.byteCount());
}

// ---- positional filter ----------------------------------------------------------------------

namespace {

// Clamps a float filter value into a byte as the convolution does.
uint8_t clampFloatToByte(float v) {
    if (v < 0.0f) {
        return 0;
    }
    if (v > 255.0f) {
        return 255;
    }
    return static_cast<uint8_t>(static_cast<int32_t>(v));
}

// The k-th smallest (from 0) of n bytes.
uint8_t kthSmallest(uint8_t* values, size_t n, size_t k) {
    std::nth_element(values, values + k, values + n);
    return values[k];
}

// One channel's value under a positional filter, from the channel's 3 x 3 window.
uint8_t positionalValue(PositionalFilter filter, const uint8_t (&window)[9]) {
    switch (filter) {
        case PositionalFilterNone:
            return window[4];
        case PositionalFilterMedianLow: {
            uint8_t cross[5] = {window[1], window[3], window[4], window[5], window[7]};
            return kthSmallest(cross, 5, 2);
        }
        case PositionalFilterMedianHigh: {
            uint8_t all[9];
            std::copy(std::begin(window), std::end(window), all);
            return kthSmallest(all, 9, 4);
        }
        default: {
            const int32_t index = filter - PositionalFilterHighPassMedium;
            const ConvolutionKernel& kernel = index < 3 ? kHighPass[index] : kLowPass[index - 3];
            float sum = kernel.c[0] * static_cast<float>(window[0]);
            for (size_t k = 1; k < 9; ++k) {
                sum = sum + kernel.c[k] * static_cast<float>(window[k]);
            }
            return clampFloatToByte(sum / kernel.divisor + 0.0f);
        }
    }
}

bool positionalFilterValid(PositionalFilter filter) {
    return filter >= PositionalFilterNone && filter <= PositionalFilterMedianHigh;
}

void positionalPixel(const TransformImage& image, int32_t x, int32_t y, double threshold,
                     PositionalFilter less, PositionalFilter greater, uint8_t* target) {
    uint8_t window[3][9];
    const uint8_t* pixels = image.pixels.get();
    const size_t centre = 4 * (static_cast<size_t>(x) + static_cast<size_t>(image.width) * y);
    int32_t largest = 0;
    for (int k = 0; k < 9; ++k) {
        const int32_t cx = std::clamp(x + k % 3 - 1, 0, image.width - 1);
        const int32_t cy = std::clamp(y + k / 3 - 1, 0, image.height - 1);
        const uint8_t* p =
            pixels + 4 * (static_cast<size_t>(cx) + static_cast<size_t>(image.width) * cy);
        for (size_t c = 0; c < 3; ++c) {
            window[c][k] = p[c];
            largest = std::max(largest, std::abs(p[c] - pixels[centre + c]));
        }
    }
    const PositionalFilter chosen =
        static_cast<double>(largest) * (1.0 / 255.0) < threshold ? less : greater;
    for (size_t c = 0; c < 3; ++c) {
        target[c] = positionalValue(chosen, window[c]);
    }
}

}  // namespace

void filterPositional(TransformImage& image, double level, PositionalFilter less,
                      PositionalFilter greater) {
    if (!prepared(image) || !levelInRange(level) || !positionalFilterValid(less) ||
        !positionalFilterValid(greater)) {
        return;
    }
    const double threshold = level * 0.01;
    if (less == PositionalFilterNone && greater == PositionalFilterNone) {
        return;
    }
    Buffer work = copyPixels(image);
    if (!work) {
        return;
    }
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const size_t i = static_cast<size_t>(x) + static_cast<size_t>(image.width) * y;
            if (maskWeight(image, i)) {
                positionalPixel(image, x, y, threshold, less, greater, work.get() + 4 * i);
            }
        }
    }
    std::memcpy(image.pixels.get(), work.get(), image.byteCount());
}

// ---- deinterlace ------------------------------------------------------------------------------

void filterDeinterlace(TransformImage& image, int16_t even, int16_t interpolate) {
    if (!prepared(image)) {
        return;
    }
    const size_t w = static_cast<size_t>(image.width);
    const size_t h = static_cast<size_t>(image.height);
    const size_t rowBytes = 4 * w;
    uint8_t* pixels = image.pixels.get();
    // Rows read are never rows written, so the rows are replaced in place.
    for (size_t y = even == -1 ? 0 : 1; y < h; y += 2) {
        uint8_t* row = pixels + y * rowBytes;
        const uint8_t* source = y == 0 ? row + rowBytes : row - rowBytes;
        const bool average = y != 0 && y != h - 1 && interpolate != 0;
        if (y != 0 && y != h - 1 && interpolate == 0) {
            source = row + rowBytes;
        }
        for (size_t x = 0; x < w; ++x) {
            if (maskWeight(image, x + w * y) == 0) {
                continue;
            }
            for (size_t k = 4 * x; k < 4 * x + 4; ++k) {
                row[k] = average ? static_cast<uint8_t>((row[k - rowBytes] + row[k + rowBytes]) / 2)
                                 : source[k];
            }
        }
    }
}

}  // namespace transform
