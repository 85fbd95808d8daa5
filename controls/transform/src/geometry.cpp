/*
 * Geometric operations on the four-byte pixels of a TransformImage: cropping of uniform borders,
 * flips, quarter and free rotation, resizing, shifting, perspective and skew, twirl and tiling,
 * plus the bicubic sampler they share. Each public operation first asks prepareImage, without a
 * backup, and does nothing unless it answers Go. Same-size operations mostly draw channels 0 to 2
 * into a zero-filled scratch buffer and copy it over the whole image, so channel 3 ends as 0.
 * Operations that change the size store the new buffer and drop the mask, except autocrop, which
 * crops the mask too. Row 0 of every buffer is its first row in memory.
 */
#include "geometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace transform {

namespace {

// Degrees to radians as 3.14159265359 / 180, and five times 3.14159265359 for the twirl.
constexpr double kRadiansPerDegree = 0.017453292519944444;
constexpr double kTwirlScale = 15.70796326795;
// Angles within this many degrees of 0, ±90 or ±360 count as exactly those angles in rotate and
// twirl.
constexpr double kTolerance = 1e-5;
// A channel must differ from the reference corner by more than this to end a border run.
constexpr int kAutocropTolerance = 8;

// Only Go lets an operation run; any other answer leaves the image as it is.
bool prepared(TransformImage& image) {
    return prepareImage(image, Backup::Skip) == Prepare::Go;
}

// Byte offset of a four-byte pixel, computed in 64 bits; column 3 of row 2 at width 10 gives (2 x
// 10 + 3) x 4 = 92.
size_t pixelOffset(int64_t column, int64_t row, int64_t width) {
    return static_cast<size_t>((row * width + column) * 4);
}

// The blue, green and red bytes of a 0x00BBGGRR colour, in channel order.
struct ChannelBytes {
    uint8_t value[3];
};
// Example: 0x00112233 gives channel 0 = 0x11, channel 1 = 0x22, channel 2 = 0x33.
ChannelBytes colourChannels(uint32_t colour) {
    return {{static_cast<uint8_t>((colour >> 16) & 0xFF),
             static_cast<uint8_t>((colour >> 8) & 0xFF), static_cast<uint8_t>(colour & 0xFF)}};
}

// Null when memory is short. The zeros leave channel 3, and any pixel no source maps to, at 0.
Buffer zeroFilledPixels(int64_t width, int64_t height) {
    const size_t bytes = static_cast<size_t>(width * height * 4);
    Buffer buffer = allocateBuffer(bytes);
    if (buffer) {
        std::memset(buffer.get(), 0, bytes);
    }
    return buffer;
}

// Replaces the pixels by a buffer of the same size.
void copyOver(TransformImage& image, const Buffer& buffer) {
    // The buffer must hold byteCount() bytes; all four channels are copied, so channel 3 comes
    // from the buffer.
    std::memcpy(image.pixels.get(), buffer.get(), image.byteCount());
}

// Stores a buffer of a new size in place of the pixels and drops the mask.
void storeResized(TransformImage& image, Buffer pixels, int64_t width, int64_t height) {
    // The mask is dropped because its size would no longer match the pixels.
    image.pixels = std::move(pixels);
    image.mask.reset();
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
}

void copyColour(uint8_t* target, const uint8_t* source) {
    target[0] = source[0];
    target[1] = source[1];
    target[2] = source[2];
}

// After a four-byte memcpy load on a little-endian target, these bits are bytes 0 to 2 of the
// pixel.
constexpr uint32_t kColourBits = 0x00FFFFFFu;

// memcpy avoids unaligned or type-punned reads of the byte buffer.
uint32_t loadPixel(const uint8_t* pixel) {
    uint32_t value;
    std::memcpy(&value, pixel, 4);
    return value;
}

void storePixel(uint8_t* pixel, uint32_t value) {
    std::memcpy(pixel, &value, 4);
}

// Four pixels as one value, so that the row loops below work on 16 bytes at a time.
using FourPixels = uint32_t __attribute__((vector_size(16)));

FourPixels loadFour(const uint8_t* pixels) {
    FourPixels value;
    std::memcpy(&value, pixels, 16);
    return value;
}

void storeFour(uint8_t* pixels, FourPixels value) {
    std::memcpy(pixels, &value, 16);
}

// Channels 0 to 2 exchanged between two distinct rows of `count` pixels, channel 3 of every
// pixel left where it is.
void swapRowColours(uint8_t* lower, uint8_t* upper, int64_t count) {
    // The vector loop handles groups of four pixels and the scalar loop the rest; count 10 takes
    // pixels 0 to 7 in two groups, then 8 and 9 one by one.
    const FourPixels colourBits = {kColourBits, kColourBits, kColourBits, kColourBits};
    int64_t x = 0;
    for (; x + 4 <= count; x += 4) {
        const FourPixels a = loadFour(lower + x * 4);
        const FourPixels b = loadFour(upper + x * 4);
        storeFour(lower + x * 4, (b & colourBits) | (a & ~colourBits));
        storeFour(upper + x * 4, (a & colourBits) | (b & ~colourBits));
    }
    for (; x < count; ++x) {
        const uint32_t a = loadPixel(lower + x * 4);
        const uint32_t b = loadPixel(upper + x * 4);
        storePixel(lower + x * 4, (b & kColourBits) | (a & ~kColourBits));
        storePixel(upper + x * 4, (a & kColourBits) | (b & ~kColourBits));
    }
}

// The four pixels in reverse order (GCC and clang spell the shuffle differently).
FourPixels reverseFour(FourPixels value) {
#if defined(__clang__)
    return __builtin_shufflevector(value, value, 3, 2, 1, 0);
#else
    const FourPixels reversed = {3, 2, 1, 0};
    return __builtin_shuffle(value, reversed);
#endif
}

// Channels 0 to 2 of a row reversed, channel 3 of every pixel left where it is.
void mirrorRowColours(uint8_t* row, int64_t width) {
    const FourPixels colourBits = {kColourBits, kColourBits, kColourBits, kColourBits};
    int64_t left = 0;
    // Width 10: the first group exchanges 0..3 with 6..9; then left 4 and right 5 go through the
    // scalar loop. The middle pixel of an odd width is never touched.
    int64_t right = width - 1;  // the pixel that `left` exchanges with
    for (; right - left >= 7; left += 4, right -= 4) {
        // Pixels left .. left + 3 and right - 3 .. right: no overlap while right - left >= 7.
        const FourPixels a = loadFour(row + left * 4);
        // Reversing the right group lines up its pixels with the left group, so left pairs with
        // right, left + 1 with right - 1, and so on.
        const FourPixels b = reverseFour(loadFour(row + (right - 3) * 4));
        storeFour(row + left * 4, (b & colourBits) | (a & ~colourBits));
        // Reversed back so that each colour lands at its mirrored position.
        storeFour(row + (right - 3) * 4, reverseFour((a & colourBits) | (b & ~colourBits)));
    }
    for (; left < right; ++left, --right) {
        const uint32_t a = loadPixel(row + left * 4);
        const uint32_t b = loadPixel(row + right * 4);
        storePixel(row + left * 4, (b & kColourBits) | (a & ~kColourBits));
        storePixel(row + right * 4, (a & kColourBits) | (b & ~kColourBits));
    }
}

// --- Autocrop ---

bool differs(const uint8_t* pixel, const uint8_t* reference) {
    for (int c = 0; c < 3; ++c) {
        // A difference of exactly 8 still counts as the same colour.
        if (std::abs(int{pixel[c]} - int{reference[c]}) > kAutocropTolerance) {
            return true;
        }
    }
    return false;
}

bool columnDiffers(const TransformImage& image, int32_t column, const uint8_t* reference) {
    for (int32_t row = 0; row < image.height; ++row) {
        if (differs(&image.pixels[pixelOffset(column, row, image.width)], reference)) {
            return true;
        }
    }
    return false;
}

bool rowDiffers(const TransformImage& image, int32_t row, const uint8_t* reference) {
    for (int32_t column = 0; column < image.width; ++column) {
        if (differs(&image.pixels[pixelOffset(column, row, image.width)], reference)) {
            return true;
        }
    }
    return false;
}

// The first pixel in the buffer is the reference for the left and bottom borders; the last pixel,
// below, is the reference for the right and top borders.
const uint8_t* bottomLeft(const TransformImage& image) {
    return image.pixels.get();
}

const uint8_t* topRight(const TransformImage& image) {
    return &image.pixels[pixelOffset(image.width - 1, image.height - 1, image.width)];
}

// Index of the first column holding a pixel unlike the reference, or width when every column
// matches.
int32_t findLeftBorder(const TransformImage& image) {
    for (int32_t column = 0; column < image.width; ++column) {
        if (columnDiffers(image, column, bottomLeft(image))) {
            return column;
        }
    }
    return image.width;
}

int32_t findBottomBorder(const TransformImage& image) {
    for (int32_t row = 0; row < image.height; ++row) {
        if (rowDiffers(image, row, bottomLeft(image))) {
            return row;
        }
    }
    return image.height;
}

// Exclusive end of the content: one past the last differing column, or 0 when none differs.
int32_t findRightBorder(const TransformImage& image) {
    for (int32_t column = image.width - 1; column >= 0; --column) {
        if (columnDiffers(image, column, topRight(image))) {
            return column + 1;
        }
    }
    return 0;
}

int32_t findTopBorder(const TransformImage& image) {
    for (int32_t row = image.height - 1; row >= 0; --row) {
        if (rowDiffers(image, row, topRight(image))) {
            return row + 1;
        }
    }
    return 0;
}

// --- Perspective and skew ---

enum class Distortion { Perspective, Skew };

// First and last target position of source line `index` of `count` lines, spread over a
// span of `size` with inset p.
std::pair<int64_t, int64_t> distortedSpan(Distortion kind, bool negative, int64_t index,
                                          int64_t count, int64_t size, int64_t p) {
    // count must be at least 2. fromStart grows with the index and fromEnd shrinks, and together
    // they add up to about p; count 5, p 8, index 1 gives 2 and 6.
    const int64_t fromStart = (index * p) / (count - 1);
    const int64_t fromEnd = ((count - index - 1) * p) / (count - 1);
    // Perspective insets both ends by the same amount, so the span narrows from one end of the
    // image to the other.
    if (kind == Distortion::Perspective) {
        const int64_t first = negative ? fromStart : fromEnd;
        return {first, size - 1 - first};
    }
    // Skew insets the two ends by amounts that add up to about p, so the span keeps its length and
    // slides across.
    return negative ? std::pair{fromStart, size - 1 - fromEnd}
                    : std::pair{fromEnd, size - 1 - fromStart};
}

void distort(TransformImage& image, int16_t vertical, double angle, Distortion kind) {
    // The range test also rejects NaN, and angles under 0.0001 in size change nothing.
    if (!prepared(image) || !(angle >= -90.0 && angle <= 90.0) || std::fabs(angle) < 0.0001) {
        return;
    }
    const int64_t w = image.width;
    const int64_t h = image.height;
    Buffer buffer = zeroFilledPixels(w, h);
    if (!buffer) {
        return;
    }
    const double s = std::fabs(angle);
    // The narrowing is 1/360 per degree for perspective and 1/180 for skew; the shift is 1/180 per
    // degree. For width 400 at 45 degrees, the inset p is 50 for perspective and 100 for skew.
    const double narrowing =
        kind == Distortion::Perspective ? 0.002777777777777778 : 0.005555555555555556;
    const double shift = 0.005555555555555556;
    const bool negative = angle < 0;
    const uint8_t* source = image.pixels.get();
    // Without vertical, rows are squeezed between target rows q and e, and each row's columns are
    // spread over its distorted span.
    if (!isTrue(vertical)) {
        const auto a = static_cast<int64_t>(static_cast<double>(w) * s * narrowing);
        const auto b = static_cast<int64_t>(static_cast<double>(h) * s * shift);
        const int64_t p = std::clamp<int64_t>(a, 0, w - 2);
        const int64_t q = std::clamp<int64_t>(b, 0, h - 2);
        // The clamp keeps e above q, so at least two target rows receive pixels. For h 200 at 45
        // degrees, q = 50 and e = 149.
        const int64_t e = std::clamp<int64_t>(h - b - 1, q + 1, h - 1);
        for (int64_t r = 0; r < h; ++r) {
            // A forward mapping: row 0 lands on q and row h - 1 on e. Target rows outside that
            // band, and pixels no source reaches, stay 0; where sources share a target, the later
            // one wins.
            const int64_t t = r * (e - q) / (h - 1) + q;
            const auto [first, last] = distortedSpan(kind, negative, r, h, w, p);
            for (int64_t c = 0; c < w; ++c) {
                // Column 0 lands on first and column w - 1 on last, with integer division in
                // between.
                const int64_t tc = first + (c * (last - first)) / (w - 1);
                copyColour(&buffer[pixelOffset(tc, t, w)], &source[pixelOffset(c, r, w)]);
            }
        }
    } else {
        // The vertical case swaps the roles: columns are squeezed between q and e, and each
        // column's rows are spread over its span.
        const auto a = static_cast<int64_t>(static_cast<double>(w) * s * shift);
        const auto b = static_cast<int64_t>(static_cast<double>(h) * s * narrowing);
        const int64_t q = std::clamp<int64_t>(a, 0, w - 2);
        const int64_t e = std::clamp<int64_t>(w - a - 1, q + 1, w - 1);
        const int64_t p = std::clamp<int64_t>(b, 0, h - 2);
        for (int64_t c = 0; c < w; ++c) {
            const int64_t tc = c * (e - q) / (w - 1) + q;
            const auto [first, last] = distortedSpan(kind, negative, c, w, h, p);
            for (int64_t r = 0; r < h; ++r) {
                const int64_t t = first + (r * (last - first)) / (h - 1);
                copyColour(&buffer[pixelOffset(tc, t, w)], &source[pixelOffset(c, r, w)]);
            }
        }
    }
    // The whole buffer replaces the pixels, so channel 3 becomes 0 everywhere.
    copyOver(image, buffer);
}

// --- Bicubic ---

double evaluatePatch(const double c[4][4], double t, double u) {
    double value = 0.0;
    // Horner's rule in t over rows and in u within a row gives the sum of c[i][j] t^i u^j.
    for (int i = 3; i >= 0; --i) {
        value = value * t + ((c[i][3] * u + c[i][2]) * u + c[i][1]) * u + c[i][0];
    }
    return value;
}

}  // namespace

// Example: dx 0, dy -1 gives radius 1 and angle -pi/2. acos yields 0..pi, and the sign of dy
// extends it to below zero. At radius 0, angle keeps its value as constructed.
Polar toPolar(double x, double y, double cx, double cy) {
    const double dx = x - cx;
    const double dy = y - cy;
    Polar polar;
    polar.radius = std::hypot(dx, dy);
    if (polar.radius != 0.0) {
        polar.angle = std::acos(dx / polar.radius);
        if (dy < 0.0) {
            polar.angle = -polar.angle;
        }
    }
    return polar;
}

// c[i][j] is the coefficient of t^i u^j as evaluatePatch reads it.
void bicubicCoefficients(const double value[4], const double dt[4], const double du[4],
                         const double dtu[4], double c[4][4]) {
    // c = M F M^T with the Hermite matrix M; F holds the corner data by (t, u) corner:
    // corners 0 (0,0), 1 (1,0), 2 (1,1), 3 (0,1). Every input is a multiple of 1/4 of at
    // most a few hundred and every weight a small integer, so all sums are exact and the
    // order of summation cannot change the result.
    static constexpr double kHermite[4][4] = {
        {1, 0, 0, 0}, {0, 0, 1, 0}, {-3, 3, -2, -1}, {2, -2, 1, 1}};
    // Rows hold the values at t = 0 and t = 1, then dt at t = 0 and t = 1. Columns hold data at u
    // = 0 and u = 1, then the u-derivatives at u = 0 and u = 1.
    const double f[4][4] = {{value[0], value[3], du[0], du[3]},
                            {value[1], value[2], du[1], du[2]},
                            {dt[0], dt[3], dtu[0], dtu[3]},
                            {dt[1], dt[2], dtu[1], dtu[2]}};
    double mf[4][4];
    // First M x F.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += kHermite[i][k] * f[k][j];
            }
            mf[i][j] = sum;
        }
    }
    // Then (M x F) x M^T, read through kHermite[j][k] without a transposed copy.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += mf[i][k] * kHermite[j][k];
            }
            c[i][j] = sum;
        }
    }
}

uint8_t bicubicSample(double x, double y, const uint8_t* data, int32_t width, int32_t height,
                      int channel, int stride, uint8_t fallback) {
    // NaN positions give 0, not the fallback.
    if (std::isnan(x) || std::isnan(y)) {
        return 0;
    }
    const auto cell = sampleCell(x, y, width, height);
    // When sampleCell yields no cell for the position, the caller's fallback is returned.
    if (!cell) {
        return fallback;
    }
    const auto [ix, iy, fx, fy] = *cell;
    // Neighbours beyond the border repeat the edge pixel. At column 0, f(-1) equals f(0), so dt
    // there is (f(1) - f(0)) x 0.5.
    auto f = [&](int32_t column, int32_t row) {
        column = std::clamp(column, 0, width - 1);
        row = std::clamp(row, 0, height - 1);
        return static_cast<double>(data[(static_cast<size_t>(row) * static_cast<size_t>(width) +
                                         static_cast<size_t>(column)) *
                                            static_cast<size_t>(stride) +
                                        static_cast<size_t>(channel)]);
    };
    // Corner k = 0..3 is (0,0), (1,0), (1,1), (0,1) in (column, row), matching the corner
    // numbering of bicubicCoefficients, with t along columns and u along rows.
    static constexpr int kCornerColumn[4] = {0, 1, 1, 0};
    static constexpr int kCornerRow[4] = {0, 0, 1, 1};
    double value[4];
    double dt[4];
    double du[4];
    double dtu[4];
    for (int k = 0; k < 4; ++k) {
        const int32_t c = ix + kCornerColumn[k];
        const int32_t r = iy + kCornerRow[k];
        value[k] = f(c, r);
        // Central differences give the slopes; the cross term uses the four diagonal neighbours.
        dt[k] = (f(c + 1, r) - f(c - 1, r)) * 0.5;
        du[k] = (f(c, r + 1) - f(c, r - 1)) * 0.5;
        dtu[k] = (f(c + 1, r + 1) - f(c + 1, r - 1) - f(c - 1, r + 1) + f(c - 1, r - 1)) * 0.25;
    }
    double coefficients[4][4];
    bicubicCoefficients(value, dt, du, dtu, coefficients);
    return clampToByte(evaluatePatch(coefficients, fx, fy));
}

bool resample(const uint8_t* source, int32_t width, int32_t height, uint8_t* target,
              int32_t newWidth, int32_t newHeight, ResampleMethod method, uint32_t backColor) {
    // An unknown method returns false with nothing written.
    if (method != ResampleMethodNone && method != ResampleMethodBillinear &&
        method != ResampleMethodBicubic) {
        return false;
    }
    // Target ends map onto source ends, so newWidth and newHeight must be at least 2. Width 5 to 9
    // gives step 0.5, and target column 8 reads source column 4.
    const double columnStep = static_cast<double>(width - 1) / static_cast<double>(newWidth - 1);
    const double rowStep = static_cast<double>(height - 1) / static_cast<double>(newHeight - 1);
    const ChannelBytes back = colourChannels(backColor);
    // Channel 3 of the bicubic fallback is 255.
    const uint8_t fallback[4] = {back.value[0], back.value[1], back.value[2], 255};
    // The nearest source column of every target column, the same for every row. Positions
    // are never negative, so truncation is the floor.
    Buffer columnTable;
    // Column lookups are computed once and reused for every row; at step 0.5, target column 3
    // reads source column 1.
    if (method == ResampleMethodNone) {
        columnTable = allocateBuffer(static_cast<size_t>(newWidth) * sizeof(int32_t));
        if (!columnTable) {
            return false;
        }
        for (int32_t i = 0; i < newWidth; ++i) {
            const auto ix = static_cast<int32_t>(i * columnStep);
            std::memcpy(&columnTable[static_cast<size_t>(i) * sizeof(int32_t)], &ix, sizeof ix);
        }
    }
    for (int32_t j = 0; j < newHeight; ++j) {
        const double sy = j * rowStep;
        const auto iy = static_cast<int32_t>(sy);
        uint8_t* out = target + pixelOffset(0, j, newWidth);
        if (method == ResampleMethodNone) {
            const uint8_t* row = source + pixelOffset(0, iy, width);
            for (int32_t i = 0; i < newWidth; ++i) {
                int32_t ix;
                std::memcpy(&ix, &columnTable[static_cast<size_t>(i) * sizeof(int32_t)], sizeof ix);
                // All four bytes are copied, so nearest sampling keeps channel 3.
                std::memcpy(out + static_cast<size_t>(i) * 4, row + static_cast<size_t>(ix) * 4, 4);
            }
        } else if (method == ResampleMethodBillinear) {
            // On the last source row, the second row repeats the first and the fraction is 0, so
            // nothing past the buffer is read; the same holds for columns below.
            const int32_t iy1 = iy + 1 > height - 1 ? iy : iy + 1;
            const double fy = iy1 > iy ? sy - iy : 0.0;
            for (int32_t i = 0; i < newWidth; ++i, out += 4) {
                const double sx = i * columnStep;
                const auto ix = static_cast<int32_t>(sx);
                const int32_t ix1 = ix + 1 > width - 1 ? ix : ix + 1;
                const double fx = ix1 > ix ? sx - ix : 0.0;
                const auto o00 = static_cast<int64_t>(pixelOffset(ix, iy, width));
                const auto o10 = static_cast<int64_t>(pixelOffset(ix1, iy, width));
                const auto o11 = static_cast<int64_t>(pixelOffset(ix1, iy1, width));
                const auto o01 = static_cast<int64_t>(pixelOffset(ix, iy1, width));
                for (int n = 0; n < 4; ++n) {
                    out[n] = controls::InterpolateChannel(fx, fy, source, o00, o10, o11, o01, n);
                }
            }
        } else {
            for (int32_t i = 0; i < newWidth; ++i, out += 4) {
                const double sx = i * columnStep;
                for (int n = 0; n < 4; ++n) {
                    // Channel 3 is interpolated too; positions without a cell take 255 there.
                    out[n] = bicubicSample(sx, sy, source, width, height, n, 4, fallback[n]);
                }
            }
        }
    }
    return true;
}

// Trims borders whose pixels all match the corner pixels; for example, a width of 10 with uniform
// columns 0-1 and 8-9 gives left 2, right 8 and a new width of 6.
void autocrop(TransformImage& image) {
    if (!prepared(image)) {
        return;
    }
    const int32_t left = findLeftBorder(image);
    const int32_t bottom = findBottomBorder(image);
    const int32_t right = findRightBorder(image);
    const int32_t top = findTopBorder(image);
    const int64_t newWidth = int64_t{right} - left;
    const int64_t newHeight = int64_t{top} - bottom;
    // A uniform image gives left = width and right = 0, so the size is negative and nothing
    // changes.
    if (newWidth < 2 || newHeight < 2) {
        return;
    }
    Buffer pixels = zeroFilledPixels(newWidth, newHeight);
    Buffer mask;
    // The mask is cropped with the pixels. A failed allocation leaves the image untouched, because
    // nothing is stored before both buffers exist.
    if (image.mask) {
        mask = allocateBuffer(static_cast<size_t>(newWidth * newHeight));
        if (!mask) {
            return;
        }
    }
    if (!pixels) {
        return;
    }
    for (int64_t r = 0; r < newHeight; ++r) {
        for (int64_t c = 0; c < newWidth; ++c) {
            // Only channels 0 to 2 are copied; channel 3 of the cropped image is 0.
            copyColour(&pixels[pixelOffset(c, r, newWidth)],
                       &image.pixels[pixelOffset(left + c, bottom + r, image.width)]);
            if (mask) {
                mask[static_cast<size_t>(r * newWidth + c)] =
                    image.mask[static_cast<size_t>((bottom + r) * image.width + left + c)];
            }
        }
    }
    image.pixels = std::move(pixels);
    image.mask = std::move(mask);
    image.width = static_cast<int32_t>(newWidth);
    image.height = static_cast<int32_t>(newHeight);
}

// Vertically, rows r and h - 1 - r exchange colours and the middle row of an odd height stays.
// Otherwise, each row is mirrored in place. Channel 3 never moves.
void flip(TransformImage& image, int16_t vertically) {
    if (!prepared(image)) {
        return;
    }
    const int64_t w = image.width;
    const int64_t h = image.height;
    uint8_t* pixels = image.pixels.get();
    if (isTrue(vertically)) {
        for (int64_t r = 0; r < h / 2; ++r) {
            swapRowColours(pixels + pixelOffset(0, r, w), pixels + pixelOffset(0, h - 1 - r, w), w);
        }
        return;
    }
    for (int64_t r = 0; r < h; ++r) {
        mirrorRowColours(pixels + pixelOffset(0, r, w), w);
    }
}

// Only 1, -1, 2 and -2 are accepted; 2 and -2 both give the same half turn.
void rotate90(TransformImage& image, int32_t angle90) {
    if (!prepared(image) || !(angle90 == 1 || angle90 == -1 || angle90 == 2 || angle90 == -2)) {
        return;
    }
    const int64_t w = image.width;
    const int64_t h = image.height;
    const bool quarter = angle90 == 1 || angle90 == -1;
    const int64_t newWidth = quarter ? h : w;
    const int64_t newHeight = quarter ? w : h;
    // Channel 3 is not carried along; the new buffer starts at zero so it holds 0.
    Buffer pixels = zeroFilledPixels(newWidth, newHeight);
    if (!pixels) {
        return;
    }
    for (int64_t y = 0; y < h; ++y) {
        for (int64_t x = 0; x < w; ++x) {
            int64_t tx;
            int64_t ty;
            if (angle90 == 1) {
                // For 1, source (x, y) goes to (y, w - 1 - x); with w 3 and h 2, source (2, 1)
                // lands at (1, 0).
                tx = y;
                ty = w - 1 - x;
            } else if (angle90 == -1) {
                tx = h - 1 - y;
                ty = x;
            } else {
                tx = w - 1 - x;
                ty = h - 1 - y;
            }
            copyColour(&pixels[pixelOffset(tx, ty, newWidth)], &image.pixels[pixelOffset(x, y, w)]);
        }
    }
    storeResized(image, std::move(pixels), newWidth, newHeight);
}

// Near 0 or ±360 nothing happens, and ±90 goes to rotate90, which swaps the sizes. Every other
// angle keeps the size and fills uncovered pixels with backColor.
void rotate(TransformImage& image, double angle, uint32_t backColor) {
    if (!std::isfinite(angle) || !prepared(image) || std::fabs(angle) < kTolerance ||
        std::fabs(angle - 360.0) < kTolerance || std::fabs(angle + 360.0) < kTolerance) {
        return;
    }
    if (std::fabs(angle - 90.0) < kTolerance) {
        rotate90(image, 1);
        return;
    }
    if (std::fabs(angle + 90.0) < kTolerance) {
        rotate90(image, -1);
        return;
    }
    const int32_t w = image.width;
    const int32_t h = image.height;
    Buffer buffer = zeroFilledPixels(w, h);
    if (!buffer) {
        return;
    }
    const double theta = angle * kRadiansPerDegree;
    const double cx = w * 0.5;
    const double cy = h * 0.5;
    const double cornerX[4] = {0.0, w - 1.0, w - 1.0, 0.0};
    const double cornerY[4] = {0.0, 0.0, h - 1.0, h - 1.0};
    double minX = 0;
    double maxX = 0;
    double minY = 0;
    double maxY = 0;
    // The rotated corners give the bounding box of the turned image.
    for (int k = 0; k < 4; ++k) {
        const Polar polar = toPolar(cornerX[k], cornerY[k], cx, cy);
        const double x = std::cos(polar.angle + theta) * polar.radius + cx;
        const double y = std::sin(polar.angle + theta) * polar.radius + cy;
        minX = k == 0 ? x : std::min(minX, x);
        maxX = k == 0 ? x : std::max(maxX, x);
        minY = k == 0 ? y : std::min(minY, y);
        maxY = k == 0 ? y : std::max(maxY, y);
    }
    const auto ex = static_cast<int64_t>(maxX - minX);
    const auto ey = static_cast<int64_t>(maxY - minY);
    // k scales the sampling radius so the whole turned image fits. For 100 x 100 at 45 degrees the
    // box is about 140 wide, so k is about 1.4, and a target pixel at radius r reads the source at
    // about 1.4 r.
    const double k = std::max(static_cast<double>(ex) / w, static_cast<double>(ey) / h);
    const ChannelBytes back = colourChannels(backColor);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Each target pixel samples the source, so the result has no holes, unlike the forward
            // mapping of distort.
            const Polar polar = toPolar(x, y, cx, cy);
            const double sx = std::cos(polar.angle + theta) * k * polar.radius + cx;
            const double sy = std::sin(polar.angle + theta) * k * polar.radius + cy;
            uint8_t* out = &buffer[pixelOffset(x, y, w)];
            for (int n = 0; n < 3; ++n) {
                out[n] =
                    bilinearSampleOrDefault(sx, sy, image.pixels.get(), w, h, n, 4, back.value[n]);
            }
        }
    }
    // The whole buffer is copied over, so channel 3 becomes 0.
    copyOver(image, buffer);
}

void resize(TransformImage& image, int32_t newWidth, int32_t newHeight, ResampleMethod method,
            uint32_t backColor) {
    if (!prepared(image) || newWidth < 2 || newHeight < 2 || !sizeWithinCap(newWidth, newHeight) ||
        !(method == ResampleMethodNone || method == ResampleMethodBillinear ||
          method == ResampleMethodBicubic)) {
        return;
    }
    // At the same size the nearest and bilinear samplers read every pixel at a whole
    // position (step exactly 1, fractions 0), so the result is the source itself.
    if (newWidth == image.width && newHeight == image.height && method != ResampleMethodBicubic) {
        image.mask.reset();
        return;
    }
    // Every method writes all four bytes of every target pixel, so the buffer needs no
    // zero fill.
    Buffer pixels = allocateBuffer(static_cast<size_t>(int64_t{newWidth} * newHeight * 4));
    if (!pixels) {
        return;
    }
    // When resampling fails, the new buffer is freed and the image is kept.
    if (!resample(image.pixels.get(), image.width, image.height, pixels.get(), newWidth, newHeight,
                  method, backColor)) {
        return;
    }
    storeResized(image, std::move(pixels), newWidth, newHeight);
}

// Moves the colours in place; pixels whose source lies outside the image take backColor, so
// offsets beyond the size fill everything with it.
void shift(TransformImage& image, int32_t offsetX, int32_t offsetY, uint32_t backColor) {
    if (!prepared(image) || (offsetX == 0 && offsetY == 0)) {
        return;
    }
    const int64_t w = image.width;
    const int64_t h = image.height;
    const ChannelBytes back = colourChannels(backColor);
    uint8_t* pixels = image.pixels.get();
    // Every source is read before it is overwritten: rows are visited away from the
    // direction of the move, and so are the columns within a row.
    for (int64_t step = 0; step < h; ++step) {
        const int64_t y = offsetY >= 0 ? h - 1 - step : step;
        const int64_t sy = y - offsetY;
        for (int64_t columnStep = 0; columnStep < w; ++columnStep) {
            // With offsetX 3, x runs down from w - 1, so source x - 3 is read before its own turn
            // to be overwritten comes.
            const int64_t x = offsetX >= 0 ? w - 1 - columnStep : columnStep;
            const int64_t sx = x - offsetX;
            uint8_t* target = pixels + pixelOffset(x, y, w);
            if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
                copyColour(target, pixels + pixelOffset(sx, sy, w));
            } else {
                copyColour(target, back.value);
            }
        }
    }
}

void perspective(TransformImage& image, int16_t vertical, double angle) {
    distort(image, vertical, angle, Distortion::Perspective);
}

void skew(TransformImage& image, int16_t vertical, double angle) {
    distort(image, vertical, angle, Distortion::Skew);
}

// The turn grows linearly with the distance from the centre. At a corner, half the diagonal away,
// the added turn is 2.5 x angle degrees, so angle 10 turns the corners by 25 degrees. Sources
// outside the image give 0.
void twirl(TransformImage& image, double angle) {
    if (!std::isfinite(angle) || !prepared(image) || std::fabs(angle) < kTolerance) {
        return;
    }
    const int32_t w = image.width;
    const int32_t h = image.height;
    Buffer buffer = zeroFilledPixels(w, h);
    if (!buffer) {
        return;
    }
    const double cx = w * 0.5;
    const double cy = h * 0.5;
    // angle x 5 pi / (diagonal x 180): radians per unit of radius, reaching 5 x angle degrees at a
    // radius equal to the whole diagonal.
    const double factor = (angle * kTwirlScale) / (std::hypot(w, h) * 180.0);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const Polar polar = toPolar(x, y, cx, cy);
            const double turned = polar.radius * factor + polar.angle;
            const double sx = std::cos(turned) * polar.radius + cx;
            const double sy = std::sin(turned) * polar.radius + cy;
            uint8_t* out = &buffer[pixelOffset(x, y, w)];
            for (int n = 0; n < 3; ++n) {
                out[n] = bilinearSampleOrDefault(sx, sy, image.pixels.get(), w, h, n, 4, 0);
            }
        }
    }
    copyOver(image, buffer);
}

// Shrinks the image into one tile and repeats that tile across the image from the buffer's first
// pixel. Channel 3 stays, because only colours are written.
void reproduce(TransformImage& image, int32_t times) {
    if (!prepared(image) || times < 2 || times > 32) {
        return;
    }
    const int32_t w = image.width;
    const int32_t h = image.height;
    // At least 2 x 2, so the sampling steps below never divide by zero.
    const int32_t tileWidth = std::max(w / times, 2);
    const int32_t tileHeight = std::max(h / times, 2);
    Buffer tile = zeroFilledPixels(tileWidth, tileHeight);
    if (!tile) {
        return;
    }
    // The tile's ends map onto the image's ends, so the tile is a bilinear shrink of the whole
    // image.
    const double columnStep = static_cast<double>(w - 1) / static_cast<double>(tileWidth - 1);
    const double rowStep = static_cast<double>(h - 1) / static_cast<double>(tileHeight - 1);
    for (int32_t j = 0; j < tileHeight; ++j) {
        for (int32_t i = 0; i < tileWidth; ++i) {
            const double sx = i * columnStep;
            const double sy = j * rowStep;
            uint8_t* out = &tile[pixelOffset(i, j, tileWidth)];
            for (int n = 0; n < 3; ++n) {
                out[n] = bilinearSampleOrDefault(sx, sy, image.pixels.get(), w, h, n, 4, 0);
            }
        }
    }
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // The remainder wraps tiles. With width 100 and times 3 the tile is 33 wide, and
            // column 99 starts a fourth, partial tile at tile column 0.
            copyColour(&image.pixels[pixelOffset(x, y, w)],
                       &tile[pixelOffset(x % tileWidth, y % tileHeight, tileWidth)]);
        }
    }
}

}  // namespace transform
