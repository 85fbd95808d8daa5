/*
 * Implements image effects and the one-byte-per-pixel helpers behind them. Relief and texturize
 * share one path: a map is built from the image's luminance (relief) or from random noise
 * (texturize), stretched and blurred, and shadeBySlope then shifts each target pixel by the map's
 * slope toward the light angle. Every effect returns without change unless prepareImage answers
 * Go. Emboss, dilation and erosion compute into a working copy, so each result reads the image as
 * it was; the other effects write in place. Emboss, the slope shading, mosaic, dilation, erosion
 * and contour tracing change only pixels of non-zero mask weight.
 */
#include "effects.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "blurs.hpp"
#include "colour.hpp"
#include "random.hpp"

namespace transform {

namespace {

constexpr double kDegreesToRadians = 0.017453292519944444;

// Effects go ahead only when prepareImage answers Go; every effect in this file passes
// Backup::Skip.
bool prepared(TransformImage& image) {
    return prepareImage(image, Backup::Skip) == Prepare::Go;
}

// Widens before multiplying, so y * width cannot overflow 32 bits on large images; callers
// multiply by 4 for the byte offset.
size_t pixelIndex(int32_t width, int32_t x, int32_t y) {
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

// On allocation failure the buffer is null, and every caller then leaves the image unchanged.
Buffer copyPixels(const TransformImage& image) {
    Buffer work = allocateBuffer(image.byteCount());
    if (work) {
        std::memcpy(work.get(), image.pixels.get(), image.byteCount());
    }
    return work;
}

// Box average of radius r along one line of `length` bytes spaced `step` apart, edge bytes
// repeated, integer division by 2r + 1.
void boxLine(const uint8_t* in, uint8_t* out, size_t length, size_t step, size_t r) {
    const auto window = static_cast<uint32_t>(2 * r + 1);
    // length must be at least 1, else last wraps around; in and out must not overlap, because the
    // slide re-reads input it has already passed.
    const size_t last = length - 1;
    uint32_t sum = 0;
    // The first window is centred on element 0, and k below r reads element 0, so element 0 counts
    // r + 1 times. With r 1 over 0, 30, 90 the sums run 30, 120, 210 and the outputs 10, 40, 70.
    for (size_t k = 0; k <= 2 * r; ++k) {
        sum += in[std::min(k >= r ? k - r : 0, last) * step];
    }
    for (size_t i = 0; i < length; ++i) {
        out[i * step] = static_cast<uint8_t>(sum / window);
        // Drops the element leaving on the left (clamped to 0) and adds the one entering on the
        // right (clamped to last); at most 511 bytes, so the sum fits 32 bits.
        sum = sum - in[(i >= r ? i - r : 0) * step] + in[std::min(i + r + 1, last) * step];
    }
}

}  // namespace

// ---- one-channel helpers ----------------------------------------------------------------------

void blurChannel(uint8_t* buffer, int32_t width, int32_t height, int32_t radius) {
    if (!buffer || width < 1 || height < 1 || radius < 1 || radius > 255) {
        return;
    }
    const auto w = static_cast<size_t>(width);
    const auto h = static_cast<size_t>(height);
    // On allocation failure the channel stays as it was.
    Buffer temp = allocateBuffer(w * h);
    if (!temp) {
        return;
    }
    const auto r = static_cast<size_t>(radius);
    // Each round is a separable box, columns into temp and rows back into buffer; two rounds give
    // a triangular weighting rather than a flat one.
    for (int round = 0; round < 2; ++round) {
        for (size_t x = 0; x < w; ++x) {
            boxLine(buffer + x, temp.get() + x, h, w, r);
        }
        for (size_t y = 0; y < h; ++y) {
            boxLine(temp.get() + y * w, buffer + y * w, w, 1, r);
        }
    }
}

void stretchChannel(uint8_t* buffer, int32_t width, int32_t height) {
    if (!buffer || width < 1 || height < 1) {
        return;
    }
    const auto n = static_cast<int64_t>(width) * height;
    int64_t histogram[256] = {};
    for (int64_t i = 0; i < n; ++i) {
        ++histogram[buffer[i]];
    }
    // cut is 5 percent of the pixels. low becomes the first level with at least cut pixels below
    // it, and high one under the highest level with at least cut pixels at or above it, so both
    // tails saturate.
    const int64_t cut = mulDiv(n, 5, 100);
    int low = 0;
    int64_t below = 0;
    for (int level = 0; level < 256; ++level) {
        if (below >= cut) {
            low = level;
            break;
        }
        below += histogram[level];
    }
    int high = 255;
    // With cut 0, as on tiny images, low stays 0 and high 255, which gives an identity table.
    if (cut != 0) {
        int64_t above = 0;
        int level = 255;
        for (; level > 0; --level) {
            above += histogram[level];
            if (above >= cut) {
                break;
            }
        }
        high = std::max(level - 1, 0);
    }
    // Keeps high - low at least 1, so the table never divides by zero.
    low = std::min(low, 254);
    if (high <= low + 1) {
        high = low + 1;
    }
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) {
        // Example: low 20 and high 220 map 120 to 127.5 before clampToByte, levels up to 20 to 0,
        // and levels from 220 up to 255.
        table[i] = clampToByte((i - low) * 255.0 / (high - low));
    }
    for (int64_t i = 0; i < n; ++i) {
        buffer[i] = table[buffer[i]];
    }
}

Buffer reliefHeightMap(const uint8_t* pixels, int32_t width, int32_t height, int32_t radius) {
    // A map needs at least 2 x 2 pixels; null here or on allocation failure makes relief change
    // nothing.
    if (!pixels || width < 2 || height < 2) {
        return nullptr;
    }
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    Buffer map = allocateBuffer(n);
    if (!map) {
        return nullptr;
    }
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = pixels + 4 * i;
        // Luminance weights 0.11, 0.59 and 0.3 on bytes 0, 1 and 2, truncated; byte 3 is ignored.
        map[i] = static_cast<uint8_t>(0.11 * p[0] + 0.3 * p[2] + 0.59 * p[1]);
    }
    stretchChannel(map.get(), width, height);
    // A radius below 1 skips the blur.
    blurChannel(map.get(), width, height, radius);
    return map;
}

namespace {

// The smallest non-zero value among the eight neighbours (coordinates clamped), or 1024.
int smallestNonZeroNeighbour(const uint8_t* copy, int32_t w, int32_t h, int32_t x, int32_t y) {
    // 1024 lies above any byte, so it marks a pixel with no non-zero neighbour.
    int smallest = 1024;
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) {
                continue;
            }
            // Clamping folds edge neighbours back inside; for a zero pixel that may be the pixel
            // itself, which the non-zero test skips.
            const int32_t nx = std::clamp(x + dx, 0, w - 1);
            const int32_t ny = std::clamp(y + dy, 0, h - 1);
            const int value = copy[pixelIndex(w, nx, ny)];
            if (value != 0 && value < smallest) {
                smallest = value;
            }
        }
    }
    return smallest;
}

}  // namespace

void growWaves(uint8_t* buffer, int32_t width, int32_t height, uint8_t threshold, int32_t steps) {
    if (!buffer || width < 1 || height < 1) {
        return;
    }
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Blurring before the threshold turns single random bytes into blobs of 0 and 255.
    blurChannel(buffer, width, height, 3);
    for (size_t i = 0; i < n; ++i) {
        buffer[i] = buffer[i] < threshold ? 0 : 255;
    }
    // Each round reads a snapshot, so the non-zero region grows by one pixel per round; steps
    // below 1 or a failed allocation skip the growth but not the final stretch.
    Buffer copy = steps >= 1 ? allocateBuffer(n) : nullptr;
    for (int32_t k = 0; copy && k < steps; ++k) {
        std::memcpy(copy.get(), buffer, n);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const size_t i = pixelIndex(width, x, y);
                if (copy[i] != 0) {
                    continue;
                }
                const int m = smallestNonZeroNeighbour(copy.get(), width, height, x, y);
                // A zero pixel beside a smallest value m gets m - k - 1: round 0 beside 255 gives
                // 254, round 1 beside 254 gives 252. Zero pixels with no non-zero neighbour stay
                // 0, and on the last round every pixel still zero becomes 255.
                buffer[i] = k == steps - 1 ? 255 : m < 256 ? static_cast<uint8_t>(m - k - 1) : 0;
            }
        }
    }
    // Stretching spreads the decayed values over the full byte range.
    stretchChannel(buffer, width, height);
}

Buffer makeTexture(int32_t width, int32_t height, Texture type) {
    if (width < 2 || height < 2) {
        return nullptr;
    }
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    Buffer texture = allocateBuffer(n);
    if (!texture) {
        return nullptr;
    }
    for (size_t i = 0; i < n; ++i) {
        // Seeds one byte per pixel from the low 8 bits of random::draw, so the texture depends on
        // that generator's state.
        texture[i] = static_cast<uint8_t>(random::draw() & 0xFF);
    }
    uint8_t* t = texture.get();
    // A type outside the listed cases leaves the raw noise.
    switch (type) {
        case TextureNoise:
            blurChannel(t, width, height, 3);
            break;
        case TextureNoiseSoft:
            blurChannel(t, width, height, 6);
            break;
        case TextureNoiseDense:
            blurChannel(t, width, height, 1);
            break;
        case TextureNoiseWaves:
            growWaves(t, width, height, 128, 7);
            break;
        case TextureNoiseWavesSoft:
            growWaves(t, width, height, 128, 7);
            blurChannel(t, width, height, 2);
            break;
        case TextureNoiseWavesDense:
            growWaves(t, width, height, 132, 7);
            break;
    }
    return texture;
}

// The band has half-width threshold around level: 255 at the level, falling linearly toward 0 at
// the band edge, 0 outside. Example: level 100, threshold 20, v 110 gives 255 - 2550 / 20 = 128.
uint8_t contourValue(int32_t v, int32_t level, int32_t threshold) {
    const int32_t d = v - level;
    if (threshold == 0) {
        return d == 0 ? 255 : 0;
    }
    if (v < level - threshold || v > level + threshold) {
        return 0;
    }
    return static_cast<uint8_t>(std::max(255 - (std::abs(d) * 255) / threshold, 0));
}

// ---- effects ----------------------------------------------------------------------------------

void emboss(TransformImage& image, double angle, int32_t height, double amount) {
    if (!prepared(image) || !std::isfinite(angle) || !std::isfinite(amount)) {
        return;
    }
    // The working copy lets both samples come from the unmodified image.
    Buffer work = copyPixels(image);
    if (!work) {
        return;
    }
    const double r = angle * kDegreesToRadians;
    // Half the height each way along the angle: angle 0 and height 10 compare x + 5 with x - 5 on
    // the same row.
    const double ox = std::cos(r) * height * 0.5;
    const double oy = std::sin(r) * height * 0.5;
    // Offsets reach at most 2^30, so the truncated positions fit 64 bits before clamping.
    auto column = [&](double position) {
        return static_cast<int32_t>(
            std::clamp(static_cast<int64_t>(position), int64_t{0}, int64_t{image.width - 1}));
    };
    auto row = [&](double position) {
        return static_cast<int32_t>(
            std::clamp(static_cast<int64_t>(position), int64_t{0}, int64_t{image.height - 1}));
    };
    const uint8_t* pixels = image.pixels.get();
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const size_t i = pixelIndex(image.width, x, y);
            if (maskWeight(image, i) == 0) {
                continue;
            }
            const uint8_t* a = pixels + 4 * pixelIndex(image.width, column(x + ox), row(y + oy));
            const uint8_t* b = pixels + 4 * pixelIndex(image.width, column(x - ox), row(y - oy));
            for (size_t c = 0; c < 3; ++c) {
                // (a - b + 255) / 2 maps the difference -255..255 into 0..255, 127 for a flat
                // area, and amount scales around 127. Example: a 200 and b 100 give 177; amount 2
                // then gives 227.
                const int v = (a[c] - b[c] + 255) / 2;
                work[4 * i + c] = clampToByte((v - 127) * amount + 127);
            }
        }
    }
    // Byte 3 comes back unchanged because work started as a copy.
    std::memcpy(image.pixels.get(), work.get(), image.byteCount());
}

namespace {

// Shades every target pixel by the map's slope toward the point one pixel away at `angle`.
void shadeBySlope(TransformImage& image, const uint8_t* map, double angle, double amount) {
    const double r = angle * kDegreesToRadians;
    const double ca = std::cos(r);
    const double sa = std::sin(r);
    uint8_t* pixels = image.pixels.get();
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const size_t i = pixelIndex(image.width, x, y);
            const double px = x + ca;
            const double py = y + sa;
            // A pixel whose sample point falls outside the image keeps its colour; angle 0, for
            // example, leaves the last column unshaded.
            if (maskWeight(image, i) == 0 ||
                !(px >= 0 && px < image.width && py >= 0 && py < image.height)) {
                continue;
            }
            const uint8_t sample =
                bilinearSampleOrDefault(px, py, map, image.width, image.height, 0, 1, 0);
            // Example: map 150 here and 120 at the sample with amount 0.5 gives shift 15,
            // brightening bytes 0 to 2 by 15; a negative amount inverts the lighting. Writing in
            // place is sound because each pixel reads only its own bytes and the separate map.
            const double shift = (map[i] - sample) * amount;
            for (size_t c = 0; c < 3; ++c) {
                pixels[4 * i + c] = clampToByte(pixels[4 * i + c] + shift + 0.5);
            }
        }
    }
}

bool shadeAmountAccepted(double amount) {
    // Rejects non-finite amounts and magnitudes under 0.0001, where even a slope of 255 would
    // shift by less than 0.03.
    return std::isfinite(amount) && std::abs(amount) >= 0.0001;
}

}  // namespace

void relief(TransformImage& image, double angle, double amount, double smoothness) {
    // The comparison form also rejects NaN smoothness.
    if (!prepared(image) || !std::isfinite(angle) || !shadeAmountAccepted(amount) ||
        !(smoothness >= 0.0 && smoothness <= 100.0)) {
        return;
    }
    // Smoothness 0..100 gives radius 0..16: 50 gives 8, and anything under 6.25 gives 0, which
    // skips the blur.
    const auto radius = static_cast<int32_t>(smoothness * 0.16);
    Buffer map = reliefHeightMap(image.pixels.get(), image.width, image.height, radius);
    if (map) {
        shadeBySlope(image, map.get(), angle, amount);
    }
}

void texturize(TransformImage& image, double angle, double amount, Texture type) {
    if (!prepared(image) || !std::isfinite(angle) || !shadeAmountAccepted(amount) ||
        type < TextureNoise || type > TextureNoiseWavesDense) {
        return;
    }
    Buffer map = makeTexture(image.width, image.height, type);
    if (map) {
        shadeBySlope(image, map.get(), angle, amount);
    }
}

void mosaic(TransformImage& image, int32_t size, int16_t simple) {
    if (!prepared(image) || size < 1 || size > 255) {
        return;
    }
    uint8_t* pixels = image.pixels.get();
    // Tiles start at stored row 0 and column 0; tiles in the last row and column are cut short by
    // the image edge.
    for (int32_t top = 0; top < image.height; top += size) {
        const int32_t rowEnd = std::min(top + size, image.height);
        for (int32_t left = 0; left < image.width; left += size) {
            const int32_t columnEnd = std::min(left + size, image.width);
            uint8_t colour[3];
            // simple takes the tile's first pixel; otherwise the colour is the truncated mean over
            // every pixel of the tile, masked-out ones included.
            if (isTrue(simple)) {
                std::memcpy(colour, pixels + 4 * pixelIndex(image.width, left, top), 3);
            } else {
                uint32_t sum[3] = {};
                for (int32_t y = top; y < rowEnd; ++y) {
                    for (int32_t x = left; x < columnEnd; ++x) {
                        const uint8_t* p = pixels + 4 * pixelIndex(image.width, x, y);
                        sum[0] += p[0];
                        sum[1] += p[1];
                        sum[2] += p[2];
                    }
                }
                const auto count = static_cast<uint32_t>((rowEnd - top) * (columnEnd - left));
                for (size_t c = 0; c < 3; ++c) {
                    colour[c] = static_cast<uint8_t>(sum[c] / count);
                }
            }
            // Tiles never overlap, so writing in place never feeds a later tile's average.
            for (int32_t y = top; y < rowEnd; ++y) {
                for (int32_t x = left; x < columnEnd; ++x) {
                    const size_t i = pixelIndex(image.width, x, y);
                    if (maskWeight(image, i) != 0) {
                        std::memcpy(pixels + 4 * i, colour, 3);
                    }
                }
            }
        }
    }
}

namespace {

// Calls `visit` with each neighbour inside the image: four edge neighbours, or eight.
template <typename Visit>
void forNeighbours(const TransformImage& image, int32_t x, int32_t y, bool square, Visit visit) {
    // Neighbours outside the image are skipped rather than clamped, so edge pixels have fewer of
    // them.
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if ((dx == 0 && dy == 0) || (!square && dx != 0 && dy != 0)) {
                continue;
            }
            const int32_t nx = x + dx;
            const int32_t ny = y + dy;
            if (nx >= 0 && nx < image.width && ny >= 0 && ny < image.height) {
                visit(image.pixels.get() + 4 * pixelIndex(image.width, nx, ny));
            }
        }
    }
}

// Runs `channelValue(x, y, channel, value)` for every channel of every target pixel into a
// working copy, reading the image as it was, then copies the result over the image.
template <typename ChannelValue>
void perChannel(TransformImage& image, ChannelValue channelValue) {
    // Reads come from image.pixels, which stays unchanged until the final copy, so a new value
    // never reaches a neighbour in the same pass. Byte 3 passes through from the copy, and
    // allocation failure leaves the image unchanged.
    Buffer work = copyPixels(image);
    if (!work) {
        return;
    }
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const size_t i = pixelIndex(image.width, x, y);
            if (maskWeight(image, i) == 0) {
                continue;
            }
            for (size_t c = 0; c < 3; ++c) {
                work[4 * i + c] = channelValue(x, y, c, image.pixels[4 * i + c]);
            }
        }
    }
    std::memcpy(image.pixels.get(), work.get(), image.byteCount());
}

}  // namespace

void dilation(TransformImage& image, uint8_t value, uint8_t threshold, int16_t square) {
    if (!prepared(image)) {
        return;
    }
    // low and high are int, so a band reaching below 0 or above 255 just covers the rest of the
    // byte range.
    const int low = value - threshold;
    const int high = value + threshold;
    // Example: value 200 and threshold 10 turn a channel of 90 with a neighbour channel of 195
    // into 200; a channel already equal to value is kept.
    perChannel(image, [&](int32_t x, int32_t y, size_t c, uint8_t current) {
        if (current == value) {
            return current;
        }
        bool near = false;
        forNeighbours(image, x, y, isTrue(square),
                      [&](const uint8_t* p) { near = near || (p[c] >= low && p[c] <= high); });
        return near ? value : current;
    });
}

void erosion(TransformImage& image, uint8_t value, uint8_t threshold, int16_t square) {
    if (!prepared(image)) {
        return;
    }
    const int low = value - threshold;
    const int high = value + threshold;
    perChannel(image, [&](int32_t x, int32_t y, size_t c, uint8_t current) {
        // Only channels inside the band change. They take the truncated mean of neighbour channels
        // outside the band, or keep their value if there are none. Example: value 100, threshold
        // 5, channel 102 with neighbours 50, 98 and 60 becomes 55.
        if (current < low || current > high) {
            return current;
        }
        uint32_t sum = 0;
        uint32_t count = 0;
        forNeighbours(image, x, y, isTrue(square), [&](const uint8_t* p) {
            if (p[c] < low || p[c] > high) {
                sum += p[c];
                ++count;
            }
        });
        return count ? static_cast<uint8_t>(sum / count) : current;
    });
}

void traceContours(TransformImage& image, uint8_t level, uint8_t threshold, int16_t grayscale) {
    if (!prepared(image)) {
        return;
    }
    uint8_t* pixels = image.pixels.get();
    // In place is sound here because each pixel depends only on itself.
    for (size_t i = 0; i < image.pixelCount(); ++i) {
        if (maskWeight(image, i) == 0) {
            continue;
        }
        uint8_t* p = pixels + 4 * i;
        if (isTrue(grayscale)) {
            // grayscale writes one contour value, from the truncated intensity, to all three
            // bytes; otherwise each byte is traced on its own.
            const auto intensity = static_cast<int32_t>(0.59 * p[1] + 0.11 * p[0] + 0.3 * p[2]);
            p[0] = p[1] = p[2] = contourValue(intensity, level, threshold);
        } else {
            for (size_t c = 0; c < 3; ++c) {
                p[c] = contourValue(p[c], level, threshold);
            }
        }
    }
}

void halftones(TransformImage& image, int32_t size, double contrastLevel) {
    // size and contrastLevel are checked before anything changes.
    if (!prepared(image) || size < 0 || size > 256 || !std::isfinite(contrastLevel)) {
        return;
    }
    // The image goes through intensity, gaussianBlur with radius size and contrast first; if the
    // table allocation then fails, those passes stay applied.
    intensity(image);
    gaussianBlur(image, size);
    contrast(image, contrastLevel);
    // The cell is 4 * size + 2 pixels, with one sine period along each axis. Size 0 gives cell 2,
    // where every entry is 0 or nearly so; size 1 gives cell 6, where entry (1, 1) is 0.75 *
    // contrastLevel * 55.
    const auto cell = static_cast<size_t>(size) * 4 + 2;
    std::unique_ptr<double[]> table(new (std::nothrow) double[cell * cell]);
    if (!table) {
        return;
    }
    for (size_t i = 0; i < cell; ++i) {
        for (size_t j = 0; j < cell; ++j) {
            table[i * cell + j] =
                std::sin(static_cast<double>(j) * 6.2831852 / static_cast<double>(cell)) *
                std::sin(static_cast<double>(i) * 6.2831852 / static_cast<double>(cell)) *
                contrastLevel * 55.0;
        }
    }
    uint8_t* pixels = image.pixels.get();
    for (int32_t y = 0; y < image.height; ++y) {
        // y % cell and x % cell tile the pattern from the stored origin, and the offset, positive
        // or negative, is added to bytes 0 to 2.
        const double* tableRow = table.get() + (static_cast<size_t>(y) % cell) * cell;
        for (int32_t x = 0; x < image.width; ++x) {
            const double t = tableRow[static_cast<size_t>(x) % cell];
            uint8_t* p = pixels + 4 * pixelIndex(image.width, x, y);
            for (size_t c = 0; c < 3; ++c) {
                p[c] = clampToByte(p[c] + t);
            }
        }
    }
}

}  // namespace transform
