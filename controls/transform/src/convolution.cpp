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

// Whether rows may use AVX2 when the processor has it; tests turn it off to check the
// narrower path on the same machine.
std::atomic<bool> wideRowsAllowed{true};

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

RowFunction chooseRowFunction() {
#if defined(TRANSFORM_AVX2_ROWS)
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2 && wideRowsAllowed) {
        return convolveRowAvx2;
    }
#endif
    return convolveRow;
}

}  // namespace

void allowWideConvolutionRows(bool allowed) {
    wideRowsAllowed = allowed;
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
    const float scale = 1.0f / kernel->divisor;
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
